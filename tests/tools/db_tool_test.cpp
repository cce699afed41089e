// Runs the built sortia-db on scratch folders and checks what it prints,
// what it refuses and what it leaves in the database.

#include <set>

#include "tests/tools/db_tool_fixture.h"

namespace {

using namespace dbtooltest;

TEST_F(DbToolTest, CreateMakesRepeatableDemoDataAndNeverOverwrites)
{
    ASSERT_EQ(tool({"create", "--demo", "25"}).status, 0);
    expectStats(25, 0, 25);
    const RunResult listed = tool({"list"});
    const auto lines = linesOf(listed.out);
    ASSERT_EQ(lines.size(), 25u);
    std::set<std::string> numbers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto fields = fieldsOf(lines[i]);
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[0], std::to_string(i + 1));
        EXPECT_FALSE(fields[1].empty());
        EXPECT_EQ(fields[2].size(), 11u);
        EXPECT_EQ(fields[3], "否");
        numbers.insert(fields[2]);
    }
    EXPECT_EQ(numbers.size(), 25u);

    const RunResult again = tool({"create", "--demo", "3"});
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    EXPECT_EQ(tool({"list"}).out, listed.out);

    fs::remove(m_db);
    ASSERT_EQ(tool({"create", "--demo", "25"}).status, 0);
    EXPECT_EQ(tool({"list"}).out, listed.out) << "demo data must be the same every time";
}

TEST_F(DbToolTest, RefusesBadArgumentsWithUsage)
{
    const std::vector<std::vector<std::string>> calls = {
        {"create", "--demo", "many"}, {"create", "--demo", "-1"}, {"create", "extra"}, {"list", "--all"},
        {"draw"},  {"draw", "abc"},  {"draw", "2.5"}, {"frobnicate"}, {"import"},
    };
    for (const auto& call : calls) {
        const RunResult result = tool(call);
        EXPECT_EQ(result.status, 2) << call[0];
        EXPECT_NE(result.err.find("usage:"), std::string::npos) << call[0];
    }
    EXPECT_FALSE(fs::exists(m_db));
}

// An address with a password, in any form, never shows it, and no command
// takes it for a path: nothing appears in the working folder.
TEST_F(DbToolTest, APasswordInTheAddressIsNeverShownNorMadeAPath)
{
    ASSERT_EQ(tool({"create", "--demo", "5"}).status, 0);
    const std::string csv = writeFile("list.csv", "user_name,user_number\nA,1\n");
    const fs::path work = m_dir / "work";
    fs::create_directory(work);
    runIn = work;
    for (const std::string address :
         {"postgresql://draw:S3cr3t@/sortia?host=/nonexistent-folder", "postgresql://draw:S3/cr3t@dbserver/sortia",
          "postgresql://draw@/sortia?host=/nonexistent-folder&password=S3cr3t",
          "postgres://draw:S3cr3t@nohost.invalid/sortia",
          "host=/nonexistent-folder password=S3cr3t dbname=sortia"}) {
        const std::vector<std::vector<std::string>> calls = {
            {"--db", address, "create", "--demo", "3"}, {"--db", address, "stats"},
            {"--db", address, "draw", "1"},             {"--db", address, "import", csv},
            {"--db", address, "history"},               {"--db", address, "reset"},
            {"copy", m_db, address},                    {"copy", address, (m_dir / "back.mdb").string()}};
        for (const auto& call : calls) {
            const RunResult result = runProgram(SORTIA_DB_TOOL, call);
            EXPECT_EQ(result.status, 1) << address << " " << call[2] << ": " << result.err;
            EXPECT_EQ((result.out + result.err).find("cr3t"), std::string::npos) << result.err;
        }
    }
    for (const auto& entry : fs::directory_iterator(work))
        ADD_FAILURE() << "made: " << entry.path();
    EXPECT_FALSE(fs::exists(m_dir / "back.mdb"));
}

TEST_F(DbToolTest, DefaultDatabaseLiesBesideTheTool)
{
    const fs::path copy = m_dir / "sortia-db";
    fs::copy_file(SORTIA_DB_TOOL, copy);
    const RunResult created = runProgram(copy.string(), {"create", "--demo", "4"});
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_TRUE(fs::exists(m_dir / "Sbase.mdb"));
}

TEST_F(DbToolTest, ImportsUtf8AndGb18030Files)
{
    struct Case {
        const char* label;
        std::string bytes;
        std::vector<std::string> expected;  // name, number, isluck
    };
    const Case cases[] = {
        {"UTF-8", "user_name,user_number\n张三,13800000001\n李四,13800000002\n",
         {"张三\t13800000001\t否", "李四\t13800000002\t否"}},
        {"UTF-8 with mark, CRLF, any case and order, quoting",
         "\xEF\xBB\xBF" "ISLUCK,remark,User_Number,USER_NAME\r\n"
         "是,\"a, b\",001,\"王\"\"五\"\"\"\r\n"
         ",\"two\r\nlines\",002,赵六\r\n",
         {"王\"五\"\t001\t是", "赵六\t002\t否"}},
        // 张三 D5C5 C8FD, 是 CAC7, 用户 D3C3 BBA7, U+20000 95 32 82 36
        {"GB18030", "user_name,user_number,isluck\r\n\xD5\xC5\xC8\xFD,1,\xCA\xC7\r\n\xD3\xC3\xBB\xA7\x95\x32\x82\x36,2,\r\n",
         {"张三\t1\t是", "用户𠀀\t2\t否"}},
    };
    for (const Case& c : cases) {
        fs::remove(m_db);
        ASSERT_EQ(tool({"create"}).status, 0);
        const RunResult imported = tool({"import", writeFile("in.csv", c.bytes)});
        ASSERT_EQ(imported.status, 0) << c.label << ": " << imported.err;
        EXPECT_EQ(imported.out, "imported " + std::to_string(c.expected.size()) + " participants\n") << c.label;
        EXPECT_EQ(rows(), c.expected) << c.label;
    }
}

TEST_F(DbToolTest, AFileWithErrorsImportsNothingAndNamesTheLines)
{
    ASSERT_EQ(tool({"create", "--demo", "2"}).status, 0);
    const std::string path = writeFile("bad.csv",
                                       "user_name,user_number,isluck\n"  // 1
                                       "a,1,否\n"                        // 2: good
                                       "\"b\nb\",,否\n"                  // 3-4: no number (and a break in the name)
                                       "c,3,maybe\n"                     // 5
                                       "d,4\n"                           // 6
                                       "e,5,是\n");                      // 7: good
    const RunResult result = tool({"import", path});
    EXPECT_NE(result.status, 0);
    for (const char* line : {":3:", ":5:", ":6:"})
        EXPECT_NE(result.err.find(path + line), std::string::npos) << line << " in " << result.err;
    EXPECT_EQ(result.err.find(":2:"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(":7:"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was imported"), std::string::npos);
    expectStats(2, 0, 2);

    const RunResult broken = tool({"import", writeFile("open.csv", "user_name,user_number\na,1\n\"b,2\n")});
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.err.find(":3: a quoted field is not closed"), std::string::npos) << broken.err;
    const RunResult missing = tool({"import", (m_dir / "none.csv").string()});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
    expectStats(2, 0, 2);
}

TEST_F(DbToolTest, ListFiltersAndResetMakesWinnersEligible)
{
    ASSERT_EQ(tool({"create"}).status, 0);
    ASSERT_EQ(tool({"import", writeFile("in.csv", "user_name,user_number,isluck\na,1,是\nb,2,否\nc,3,是\nd,4,\n")}).status,
              0);
    EXPECT_EQ(rows("--won"), (std::vector<std::string>{"a\t1\t是", "c\t3\t是"}));
    EXPECT_EQ(rows("--not-won"), (std::vector<std::string>{"b\t2\t否", "d\t4\t否"}));
    EXPECT_EQ(rows().size(), 4u);
    expectStats(4, 2, 2);
    const RunResult optionLast = runProgram(SORTIA_DB_TOOL, {"stats", "--db", m_db});
    EXPECT_EQ(optionLast.out, "all\t4\nwon\t2\nnot won\t2\n") << optionLast.err;
    const RunResult reset = tool({"reset"});
    ASSERT_EQ(reset.status, 0) << reset.err;
    expectStats(4, 0, 4);
    EXPECT_TRUE(rows("--won").empty());
}

TEST_F(DbToolTest, DrawPrintsAndMarksWinnersUntilNobodyIsLeft)
{
    ASSERT_EQ(tool({"create", "--demo", "10"}).status, 0);
    const RunResult drawn = tool({"draw", "3"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const auto winners = linesOf(drawn.out);
    ASSERT_EQ(winners.size(), 3u);
    std::set<std::string> expectedWon;
    for (const std::string& line : winners) {
        ASSERT_EQ(fieldsOf(line).size(), 2u) << line;
        expectedWon.insert(line + "\t是");
    }
    const auto won = rows("--won");
    EXPECT_EQ(std::set<std::string>(won.begin(), won.end()), expectedWon);
    expectStats(10, 3, 7);

    struct Refusal {
        std::string n;
        const char* messagePart;
    };
    for (const Refusal& r : {Refusal{"8", "only 7 participants"}, Refusal{"0", "at least 1"},
                             Refusal{"-2", "at least 1"}, Refusal{"99999999999", "only 7"}}) {
        const RunResult refused = tool({"draw", r.n});
        EXPECT_EQ(refused.status, 1) << r.n;
        EXPECT_TRUE(refused.out.empty()) << r.n;
        EXPECT_NE(refused.err.find(r.messagePart), std::string::npos) << r.n << ": " << refused.err;
    }
    expectStats(10, 3, 7);

    ASSERT_EQ(tool({"draw", "7"}).status, 0);
    expectStats(10, 10, 0);
    const RunResult nobody = tool({"draw", "1"});
    EXPECT_EQ(nobody.status, 1);
    // After the commitment shown before any draw.
    EXPECT_TRUE(nobody.err.ends_with("\n没有找到相关信息！\n")) << nobody.err;
}

TEST_F(DbToolTest, CommandsOnAMissingDatabaseFailWithoutCreatingIt)
{
    for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{
             {"draw", "1"}, {"list"}, {"stats"}, {"reset"}, {"import", writeFile("in.csv", "user_name,user_number\na,1\n")}}) {
        const RunResult result = tool(call);
        EXPECT_EQ(result.status, 1) << call[0];
        EXPECT_NE(result.err.find("Could not find file"), std::string::npos) << call[0] << ": " << result.err;
        EXPECT_FALSE(fs::exists(m_db)) << call[0];
    }
}

}  // namespace
