// Secrets in data sources: the redacted form in every way a password can be
// written, addresses libpq would misread, sortia.ini, the server's failures
// in the user's language, and every message of the store on such addresses.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/language/language.h"
#include "store/connection.h"
#include "store/data_source.h"
#include "store/participants.h"
#include "store/server_problems.h"
#include "store/settings_file.h"
#include "tests/store/store_test_support.h"

namespace {

constexpr const char* kSecret = "S3cr3t";

struct RedactionCase {
    const char* given;
    const char* shown;
    bool holdsPassword;
    bool usable;  // as a server address: libpq reads it as it is written
};

const RedactionCase kRedactions[] = {
    {"postgresql://draw:S3cr3t@db.example/sortia", "postgresql://draw@db.example/sortia", true, true},
    {"postgres://draw:S3cr3t@db.example:5433/sortia", "postgres://draw@db.example:5433/sortia", true, true},
    {"postgresql://db.example:5433/sortia", "postgresql://db.example:5433/sortia", false, true},
    {"postgresql://draw@db.example/sortia?password=S3cr3t", "postgresql://draw@db.example/sortia", true, true},
    {"postgresql://draw@h/sortia?sslmode=verify-full&password=S3cr3t&application_name=desk",
     "postgresql://draw@h/sortia?sslmode=verify-full&application_name=desk", true, true},
    {"postgresql://draw@h/sortia?pass%77ord=S3cr3t", "postgresql://draw@h/sortia", true, true},
    {"postgresql://draw@h/sortia?sslpassword=S3cr3t", "postgresql://draw@h/sortia", true, true},
    // A password with '/', '@', ':' or '?' written raw is cut whole, and refused.
    {"postgresql://draw:S3/cr3t@h/sortia", "postgresql://draw@h/sortia", true, false},
    {"postgresql://draw:S3@cr3t@h/sortia", "postgresql://draw@h/sortia", true, false},
    {"postgresql://draw:S3:cr/3t@/sortia?host=/var/run/postgresql",
     "postgresql://draw@/sortia?host=/var/run/postgresql", true, false},
    {"postgresql://draw:S3?cr3t@h/sortia?sslmode=require", "postgresql://draw@h/sortia?sslmode=require", true, true},
    // Percent-encoded, it is read as written.
    {"postgresql://draw:S3%2Fcr%40%3A3t@h/sortia", "postgresql://draw@h/sortia", true, true},
    {"postgresql://dr%40w:S3cr3t@h/sortia", "postgresql://dr%40w@h/sortia", true, true},
    {"postgresql://draw:S3cr3t%zz@h/sortia", "postgresql://draw@h/sortia", true, false},
    {"postgresql://draw:密码S3cr3t@h/sortia", "postgresql://draw@h/sortia", true, true},
    {"postgresql://:S3cr3t@h/sortia", "postgresql://@h/sortia", true, true},
    {"postgresql://draw@h/sortia?password=S3=cr3t", "postgresql://draw@h/sortia", true, false},
    {"postgresql://draw:S3cr3t@h1:5432,h2:5433/sortia?target_session_attrs=read-write",
     "postgresql://draw@h1:5432,h2:5433/sortia?target_session_attrs=read-write", true, true},
    // key=value form, which names a file here but is shown redacted all the same.
    {"host=h password=S3cr3t dbname=d", "dbname=d host=h", true, true},
    {"host=h password='S3 cr3t' dbname='my db'", "dbname='my db' host=h", true, true},
    {"host=h password='S3cr3t", "host=h password=…", true, false},
    // Files.
    {"/srv/draw/Sbase.mdb", "/srv/draw/Sbase.mdb", false, true},
    {"/tmp/a b/c=d.mdb", "/tmp/a b/c=d.mdb", false, true},
    {"Sbase.mdb", "Sbase.mdb", false, true},
};

void PrintTo(const RedactionCase& c, std::ostream* out)
{
    *out << c.given;
}

class Redaction : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(Redaction, ShowsNoSecretAndKeepsTheRest)
{
    const RedactionCase& c = GetParam();
    const std::string shown = store::RedactedDataSource(c.given);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.find("cr3t"), std::string::npos);
    EXPECT_EQ(store::HoldsPassword(c.given), c.holdsPassword);
    if (store::IsServerDataSource(c.given)) {
        const std::string problem = store::ServerAddressProblem(c.given);
        EXPECT_EQ(problem.empty(), c.usable) << problem;
        EXPECT_EQ(problem.find("cr3t"), std::string::npos) << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, Redaction, ::testing::ValuesIn(kRedactions));

// Every way into the store with such an address: the messages, the name the
// window shows, and nothing made on disk.
TEST(SecretsInMessages, NeverShownWhateverTheAddress)
{
    storetest::TempDir dir;
    lang::setUiLanguage(lang::Language::English);
    const std::string folder = dir.file("");
    const auto before = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (const std::string& given :
         {std::string("postgresql://draw:") + kSecret + "@/sortia?host=/nonexistent-folder",
          std::string("postgresql://draw:S3/cr3t@/sortia?host=/nonexistent-folder"),
          std::string("postgresql://draw@/sortia?host=/nonexistent-folder&password=") + kSecret,
          std::string("host=/nonexistent-folder password=") + kSecret + " dbname=sortia"}) {
        for (const store::Access access : {store::Access::Change, store::Access::Read}) {
            store::DbConnection connection;
            EXPECT_FALSE(connection.OpenFile(given, access));
            EXPECT_EQ(connection.error().find("cr3t"), std::string::npos) << connection.error();
            EXPECT_EQ(connection.shownDataSource().find("cr3t"), std::string::npos);
            EXPECT_FALSE(connection.Open(store::BuildConnectionString(given, "")));
            EXPECT_EQ(connection.error().find("cr3t"), std::string::npos) << connection.error();
        }
        std::string error;
        EXPECT_FALSE(store::CreateDatabase(given, error));
        EXPECT_EQ(error.find("cr3t"), std::string::npos) << error;
    }
    std::filesystem::current_path(cwd);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), before) << "something was made on disk";
    lang::resetUiLanguage();
}

struct ServerFailureCase {
    const char* sqlstate;
    bool inDraw;
    store::ErrorKind kind;
};

// The classes that matter map to kinds the callers act on; the message is
// our own in either language, with the database and the server's text.
TEST(ServerFailures, MapToKindsAndOwnWordsInTheUsersLanguage)
{
    const ServerFailureCase cases[] = {
        {"40001", false, store::ErrorKind::Conflict},       {"40P01", false, store::ErrorKind::Conflict},
        {"23505", true, store::ErrorKind::Conflict},        {"23505", false, store::ErrorKind::Other},
        {"08006", false, store::ErrorKind::ConnectionLost}, {"57P01", false, store::ErrorKind::ConnectionLost},
        {"53100", false, store::ErrorKind::DiskFull},       {"25006", false, store::ErrorKind::ReadOnly},
        {"55P03", false, store::ErrorKind::Busy},           {"28P01", false, store::ErrorKind::Other},
        {"42501", false, store::ErrorKind::Other},          {"XX000", false, store::ErrorKind::Other},
    };
    std::set<std::string> englishTexts;
    for (const ServerFailureCase& c : cases) {
        EXPECT_EQ(store::ServerErrorKind(c.sqlstate, c.inDraw), c.kind) << c.sqlstate;
        std::string texts[2];
        for (const lang::Language language : {lang::Language::English, lang::Language::Chinese}) {
            lang::setUiLanguage(language);
            const std::string text = store::DescribeServerFailure(c.sqlstate, c.kind, "the server's words", "DB");
            EXPECT_NE(text.find("DB"), std::string::npos) << c.sqlstate << ": " << text;
            EXPECT_NE(text.find("the server's words"), std::string::npos) << c.sqlstate << ": " << text;
            texts[language == lang::Language::Chinese] = text;
        }
        EXPECT_NE(texts[0], texts[1]) << c.sqlstate;
        englishTexts.insert(texts[0]);
    }
    // Authentication, permission, a full disk, a read-only server and a lock
    // each say something of their own.
    EXPECT_GE(englishTexts.size(), 8u);
    lang::resetUiLanguage();
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { lang::setUiLanguage(lang::Language::English); }
    void TearDown() override { lang::resetUiLanguage(); }

    store::Settings read(const std::string& text, mode_t mode = 0600)
    {
        const std::string path = m_dir.file(store::kSettingsFileName);
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
        return store::ReadSettings(m_dir.file(""));
    }

    storetest::TempDir m_dir;
};

TEST_F(SettingsFile, AMistypedLineIsNamedByLineWithoutItsValue)
{
    struct Case {
        std::string line;
        std::string quoted;  // what the message may show of it
    };
    const Case cases[] = {
        {"datasource = postgresql://draw:S3cr3t@dbserver/sortia", "'datasource…'"},
        {"postgresql://draw:S3cr3t@dbserver/sortia", "'postgresql…'"},
        {"data_source: postgresql://draw:S3cr3t@dbserver/sortia", "'data_source…'"},
        {"[databse]", "'[databse]'"},
        {"a_very_long_key_that_goes_on_and_on = x", "'a_very_long_key_that_goe…'"},
    };
    for (const Case& c : cases) {
        const store::Settings settings = read("; comment\n[database]\n" + c.line + "\n");
        EXPECT_FALSE(settings.dataSource) << c.line;
        EXPECT_NE(settings.error.find(std::string(store::kSettingsFileName) + ":3:"), std::string::npos)
            << settings.error;
        EXPECT_NE(settings.error.find(c.quoted), std::string::npos) << settings.error;
        EXPECT_EQ(settings.error.find("cr3t"), std::string::npos) << settings.error;
    }
}

TEST_F(SettingsFile, APasswordOthersMayReadIsWarnedAbout)
{
    struct Case {
        std::string dataSource;
        mode_t mode;
        bool warned;
    };
    const Case cases[] = {
        {"postgresql://draw:S3cr3t@dbserver/sortia", 0644, true},
        {"postgresql://draw@dbserver/sortia?password=S3cr3t", 0640, true},
        {"postgresql://draw:S3cr3t@dbserver/sortia", 0600, false},
        {"postgresql://draw@dbserver/sortia", 0644, false},
    };
    for (const Case& c : cases) {
        const store::Settings settings = read("data_source = " + c.dataSource + "\n", c.mode);
        EXPECT_TRUE(settings.error.empty()) << settings.error;
        EXPECT_EQ(settings.dataSource, c.dataSource);
        EXPECT_EQ(!settings.warning.empty(), c.warned) << c.dataSource << " " << std::oct << c.mode;
        if (c.warned) {
            EXPECT_NE(settings.warning.find("~/.pgpass"), std::string::npos) << settings.warning;
            EXPECT_EQ(settings.warning.find("cr3t"), std::string::npos) << settings.warning;
        }
    }
}

}  // namespace
