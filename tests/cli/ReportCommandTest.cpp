// talvik-cli report as a supervisor runs it: the figures on the terminal and
// in --json, the page, and the inputs it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/cli/CCliProcess.h"
#include "tests/report/ReportRecordLines.h"
#include "tests/support/CTempFolder.h"

namespace {

class ReportCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_log = m_folder.Write(
            "units.jsonl",
            RecordLine("2026-12-24T08:00:00.000Z", "A", "ok", 10000, 0, 1) + "\n" +
                RecordLine("2026-12-24T08:00:20.000Z", "A", "failed", 20000, 2, 2, "verify", "Verify Fail!") + "\n" +
                RecordLine("2026-12-24T08:01:00.000Z", "A", "ok", 30000, 1, 3) + "\n" +
                R"({"time":"2026-12-24T08:01:30.000Z","station":"A","po)");
        m_pool = m_folder.Write("line3.pool", "first 00:1A:7D:10:00:00\nlast 00:1A:7D:10:00:09\n");
    }

    CTempFolder m_folder;
    std::string m_log;
    std::string m_pool;
};

} // namespace

TEST_F(ReportCommandTest, TheTerminalShowsTheFiguresAndTheTornLine)
{
    const CCliResult result = RunCli({"report", m_log});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    for (const char* figure : {"Units 3, from 2026-12-24 08:00 to 2026-12-24 08:01 UTC", "Passed 2, failed 1, yield 66.7 %",
                               "Retries 3, on 2 units", "verify", "Verify Fail!", "120.0", "20.0 s",
                               "at least 3 handed", "1 line passed over"})
        EXPECT_NE(result.out.find(figure), std::string::npos) << figure << "\n" << result.out;
    EXPECT_NE(result.out.find(m_log + ":4"), std::string::npos) << result.out;
}

TEST_F(ReportCommandTest, JsonCarriesTheFiguresAndTheFilterChoosesTheUnits)
{
    const CCliResult result =
        RunCli({"--json", "report", m_log, "--since", "2026-12-24T08:00:10", "--station", "A"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["ok"], true);
    const auto& report = json["report"];
    EXPECT_EQ(report["units"], 2);
    EXPECT_EQ(report["passed"], 1);
    EXPECT_EQ(report["failedBy"][0]["step"], "verify");
    EXPECT_EQ(report["failedBy"][0]["causes"][0]["cause"], "Verify Fail!");
    EXPECT_EQ(report["stations"][0]["medianMs"], 25000.0);
    EXPECT_EQ(report["tornLines"], 1);
}

TEST_F(ReportCommandTest, APoolFileBesideTheLogGivesWhatIsLeft)
{
    const CCliResult result = RunCli({"--json", "report", m_log, m_pool});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const auto addresses = nlohmann::json::parse(result.out)["report"]["addresses"];
    EXPECT_EQ(addresses["blockKnown"], true);
    EXPECT_EQ(addresses["handed"], 0);
    EXPECT_EQ(addresses["left"], 10);
}

TEST_F(ReportCommandTest, ThePageIsWrittenAndNeverOverASource)
{
    const std::string page = m_folder.Path("line3.html");
    const CCliResult written = RunCli({"report", m_log, "--html", page});
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    const std::string html = ReadWholeFile(page);
    EXPECT_NE(html.find("66.7 %"), std::string::npos);
    EXPECT_NE(html.find("</html>"), std::string::npos);

    const std::string before = ReadWholeFile(m_log);
    const CCliResult refused = RunCli({"report", m_log, "--html", m_log});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.err.find("same file"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadWholeFile(m_log), before);
}

TEST_F(ReportCommandTest, BadInputIsRefusedWithItsReason)
{
    struct CRefusal {
        std::vector<std::string> arguments;
        int exitStatus;
        const char* words;
    };
    const CRefusal refusals[] = {
        {{"report", m_log, "--since", "yesterday"}, 2, "--since: \"yesterday\" is no time"},
        {{"report", m_log, "--until", "2026-12-24", "--since", "2026-12-25"}, 2, "--until must come after --since"},
        {{"report", m_folder.Path("none.jsonl")}, 1, "none.jsonl"},
        {{"report"}, 2, "SOURCE"},
    };
    for (const CRefusal& refusal : refusals) {
        const CCliResult result = RunCli(refusal.arguments);
        EXPECT_EQ(result.exitStatus, refusal.exitStatus) << refusal.words << "\n" << result.err;
        EXPECT_NE(result.err.find(refusal.words), std::string::npos) << result.err;
    }
}

TEST_F(ReportCommandTest, APageThatCannotBeWrittenLeavesTheOldOneAndSaysSo)
{
    // A folder where the page should be: nothing can replace it.
    const std::string folder = m_folder.Path("page-folder");
    std::filesystem::create_directory(folder);
    const CCliResult result = RunCli({"report", m_log, "--html", folder});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("Writing the page " + folder + " failed"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("Units 3"), std::string::npos) << result.out;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
