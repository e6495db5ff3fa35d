// The report's sources: several logs at once, a log still being written, a pool file.
#include <gtest/gtest.h>

#include "production/CFilePool.h"
#include "production/report/ReportFigures.h"
#include "production/report/ReportSources.h"
#include "tests/report/ReportRecordLines.h"
#include "tests/support/CTempFolder.h"

TEST(ReportSources, SeveralLogsAreReadAsOneAndALogNamedTwiceCountsOnce)
{
    CTempFolder folder;
    const std::string a = folder.Write("a.jsonl", RecordLine("2026-12-24T08:00:00.000Z", "A", "ok", 1000) + "\n" +
                                                      RecordLine("2026-12-24T08:00:05.000Z", "A", "ok", 1000) + "\n");
    const std::string b =
        folder.Write("b.jsonl", RecordLine("2026-12-24T08:00:01.000Z", "B", "failed", 1000, 0, 0, "verify", "x") + "\n");
    CUnitRecords records;
    std::string error;
    for (const std::string& source : {a, b, a})
        ASSERT_TRUE(ReadReportSource(source, records, error)) << error;
    const CReportFigures figures = ComputeReportFigures(records, {});
    EXPECT_EQ(figures.units, 3u);
    EXPECT_EQ(figures.passed, 2u);
    EXPECT_EQ(figures.failed, 1u);
    EXPECT_EQ(figures.repeated, 2u);
    ASSERT_EQ(figures.stations.size(), 2u);
}

TEST(ReportSources, ALogBeingWrittenIsReadUpToItsLastWholeLine)
{
    CTempFolder folder;
    const std::string log = folder.Write(
        "units.jsonl", RecordLine("2026-12-24T08:00:00.000Z", "A", "ok", 1000) + "\r\n" +
                           RecordLine("2026-12-24T08:00:05.000Z", "A", "ok", 1000) + "\n\n" +
                           R"({"time":"2026-12-24T08:00:09.000Z","station":"A","port":"/dev/ttyUS)");
    CUnitRecords records;
    std::string error;
    ASSERT_TRUE(ReadReportSource(log, records, error)) << error;
    EXPECT_EQ(records.Units().size(), 2u);
    EXPECT_EQ(records.Torn(), 1u);
    ASSERT_EQ(records.TornPlaces().size(), 1u);
    EXPECT_EQ(records.TornPlaces()[0], log + ":4");
}

TEST(ReportSources, APoolFileGivesItsBlockAndWhatWasHanded)
{
    CTempFolder folder;
    const std::string pool = folder.Write("line3.pool", "# line 3\nfirst 00:1A:7D:10:00:00\nlast 00:1A:7D:10:00:63\n");
    CFilePool filePool(pool);
    std::string error;
    for (int i = 0; i < 3; ++i) {
        CPoolGrant grant;
        ASSERT_TRUE(filePool.Take({"A", "/dev/ttyUSB0"}, grant, error)) << error;
    }
    CUnitRecords records;
    ASSERT_TRUE(ReadReportSource(pool, records, error)) << error;
    ASSERT_TRUE(records.HasBlock());
    EXPECT_EQ(records.Block().handed, 3u);
    EXPECT_EQ(records.Block().Left(), 97u);
    EXPECT_TRUE(records.Units().empty());
}

TEST(ReportSources, AMissingLogIsRefusedByNameAndAnEmptyOneHasNoUnits)
{
    CTempFolder folder;
    CUnitRecords records;
    std::string error;
    EXPECT_FALSE(ReadReportSource(folder.Path("none.jsonl"), records, error));
    EXPECT_NE(error.find("none.jsonl"), std::string::npos) << error;
    error.clear();
    EXPECT_TRUE(ReadReportSource(folder.Write("empty.jsonl", ""), records, error)) << error;
    EXPECT_TRUE(records.Units().empty());
    EXPECT_EQ(records.Torn(), 0u);
}
