// The report's figures from record sets whose answers were worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "production/report/ReportFigures.h"
#include "production/report/ReportSources.h"
#include "production/report/ReportText.h"
#include "tests/report/ReportRecordLines.h"
#include "tests/support/CaseName.h"

namespace {

// One expected station. The test compares by position, so the order of the list is part of the
// expectation.
struct CStationExpected {
    std::string name;
    std::uint64_t units;
    double unitsPerHour;
    double medianMs;
};

// One expected failing step, also compared by position. Only its most frequent cause is checked;
// further causes may follow it.
struct CStepExpected {
    std::string step;
    std::uint64_t count;
    std::string firstCause;
    std::uint64_t firstCauseCount;
};

// A log and the figures it must give. The rows are filled by position, so a new field belongs at
// the end with a default, as torn has, or every row must change.
struct CFiguresCase {
    const char* name;
    std::vector<std::string> lines;
    std::uint64_t units;
    std::uint64_t passed;
    std::uint64_t failed;
    double yield; // -1: none
    std::uint64_t retries;
    std::uint64_t unitsWithRetries;
    std::vector<CStationExpected> stations;
    std::vector<CStepExpected> failures;
    std::uint64_t torn = 0;
};

// Ends every line properly, the last one too, so a record that counts as torn does so for its
// content and not for a missing line end at the end of the log.
CUnitRecords Read(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    CUnitRecords records;
    ReadLogText(text, "units.jsonl", records);
    return records;
}

// A record's time is the unit's start, so a station's hours run from its first start to its last
// start plus that unit's duration. Station B's single unit of 6 s thus makes 600 an hour, and two
// units from 08:00:00 to 08:02:00 make 60. In the failure case write-table has three failures but
// a first cause counted twice, since the third names no-answer. The torn case counts three: the
// cut line, the plain words, and an array, which is valid JSON but no record.
const std::vector<CFiguresCase> FIGURE_CASES = {
    // Three units of one station: 08:00:00 to 08:01:30 is 90 s for 3 units, 120 an hour; the median is the middle one.
    {"OneStationThreeUnits",
     {RecordLine("2026-12-24T08:00:00.000Z", "A", "ok", 10000),
      RecordLine("2026-12-24T08:00:20.000Z", "A", "failed", 20000, 2, 0, "verify", "Verify Fail!"),
      RecordLine("2026-12-24T08:01:00.000Z", "A", "ok", 30000, 1)},
     3, 2, 1, 200.0 / 3, 3, 2,
     {{"A", 3, 120, 20000}},
     {{"verify", 1, "Verify Fail!", 1}}},
    // Four units in 40 s (the last ends at 10:00:40) are 360 an hour; the even count's median is the mean of 2 and 3 s.
    {"TwoStationsAndAnEvenCount",
     {RecordLine("2026-12-24T10:00:00.000Z", "A", "ok", 1000), RecordLine("2026-12-24T10:00:10.000Z", "A", "ok", 2000),
      RecordLine("2026-12-24T10:00:20.000Z", "A", "ok", 3000), RecordLine("2026-12-24T10:00:30.000Z", "A", "ok", 10000),
      RecordLine("2026-12-24T10:00:00.000Z", "B", "ok", 6000)},
     5, 5, 0, 100, 0, 0,
     {{"A", 4, 360, 2500}, {"B", 1, 600, 6000}},
     {}},
    // The step that failed most comes first; a record's own cause is taken before its message.
    {"FailuresByStepMostFirst",
     {RecordLine("2026-12-24T09:00:00.000Z", "A", "failed", 1000, 0, 0, "verify", "Verify Fail!"),
      RecordLine("2026-12-24T09:00:01.000Z", "A", "failed", 1000, 0, 0, "write-table", "Write EEPROM fail!"),
      RecordLine("2026-12-24T09:00:02.000Z", "A", "failed", 1000, 0, 0, "write-table", "Write EEPROM fail!"),
      R"({"time":"2026-12-24T09:00:03.000Z","station":"A","result":"failed","step":"write-table","message":"Write EEPROM fail!","cause":"no-answer","retries":3,"durationMs":1000})",
      RecordLine("2026-12-24T09:00:04.000Z", "A", "failed", 1000, 0, 0, "verify", "Verify Fail!"),
      RecordLine("2026-12-24T09:00:05.000Z", "A", "ok", 1000), RecordLine("2026-12-24T09:00:06.000Z", "A", "ok", 1000),
      RecordLine("2026-12-24T09:00:07.000Z", "A", "ok", 1000), RecordLine("2026-12-24T09:00:08.000Z", "A", "ok", 1000),
      RecordLine("2026-12-24T09:00:09.000Z", "A", "ok", 1000)},
     10, 5, 5, 50, 3, 1,
     {{"A", 10, 3600, 1000}},
     {{"write-table", 3, "Write EEPROM fail!", 2}, {"verify", 2, "Verify Fail!", 2}}},
    // A station killed mid-write leaves a line cut short; the next station's line still counts.
    {"ATornLineIsPassedOverAndCounted",
     {RecordLine("2026-12-24T08:00:00.000Z", "A", "ok", 60000),
      R"({"time":"2026-12-24T08:00:30.000Z","station":"B","port":"/dev/tty)",
      RecordLine("2026-12-24T08:01:00.000Z", "A", "ok", 60000), "not a record", "[1,2]"},
     2, 2, 0, 100, 0, 0,
     {{"A", 2, 60, 60000}},
     {},
     3},
    {"NoRecords", {}, 0, 0, 0, -1, 0, 0, {}, {}},
};

class ReportFiguresTest : public testing::TestWithParam<CFiguresCase> {};

} // namespace

TEST_P(ReportFiguresTest, FiguresAreTheHandComputedOnes)
{
    const CFiguresCase& expected = GetParam();
    // The empty filter sets neither a range nor a station, so all the units of the case count.
    const CReportFigures figures = ComputeReportFigures(Read(expected.lines), {});
    EXPECT_EQ(figures.units, expected.units);
    EXPECT_EQ(figures.passed, expected.passed);
    EXPECT_EQ(figures.failed, expected.failed);
    // Without units there is nothing to divide by, and the figures must say so rather than give 0
    // or 100 per cent.
    if (expected.yield < 0) {
        EXPECT_FALSE(figures.HasYield());
    } else {
        // A yield such as 200 / 3 has no exact binary form, so it is compared within a tolerance.
        EXPECT_NEAR(figures.Yield(), expected.yield, 1e-9);
    }
    EXPECT_EQ(figures.retries, expected.retries);
    EXPECT_EQ(figures.unitsWithRetries, expected.unitsWithRetries);
    EXPECT_EQ(figures.torn, expected.torn);
    // The sizes are asserted, not just expected, because the loop indexes both lists and would
    // read past the end of a shorter one.
    ASSERT_EQ(figures.stations.size(), expected.stations.size());
    for (std::size_t i = 0; i < expected.stations.size(); ++i) {
        // Adds the station's name to a failure inside this pass, which would otherwise show only
        // values.
        SCOPED_TRACE(expected.stations[i].name);
        EXPECT_EQ(figures.stations[i].name, expected.stations[i].name);
        EXPECT_EQ(figures.stations[i].units, expected.stations[i].units);
        EXPECT_NEAR(figures.stations[i].unitsPerHour, expected.stations[i].unitsPerHour, 1e-9);
        EXPECT_NEAR(figures.stations[i].durations.median, expected.stations[i].medianMs, 1e-9);
    }
    ASSERT_EQ(figures.failures.size(), expected.failures.size());
    for (std::size_t i = 0; i < expected.failures.size(); ++i) {
        EXPECT_EQ(figures.failures[i].step, expected.failures[i].step);
        EXPECT_EQ(figures.failures[i].count, expected.failures[i].count);
        // Guards the access to the first cause below.
        ASSERT_FALSE(figures.failures[i].causes.empty());
        EXPECT_EQ(figures.failures[i].causes[0].cause, expected.failures[i].firstCause);
        EXPECT_EQ(figures.failures[i].causes[0].count, expected.failures[i].firstCauseCount);
    }
}

// gtest wants the names within a suite unique and free of blanks and punctuation, which the name
// field of a new row must respect.
INSTANTIATE_TEST_SUITE_P(RecordSets, ReportFiguresTest, testing::ValuesIn(FIGURE_CASES), CaseName);

TEST(ReportFigures, TheQuartilesLieBetweenTheSortedTimes)
{
    // Given out of order on purpose. Sorted, the three values have positions 0 to 2; the first
    // quartile lies at 0.5, halfway between 10000 and 20000, and the third at 1.5, halfway between
    // 20000 and 30000.
    std::vector<double> values{30000, 10000, 20000};
    const CDurationSpread spread = SpreadOf(values);
    EXPECT_EQ(spread.min, 10000);
    EXPECT_EQ(spread.q1, 15000);
    EXPECT_EQ(spread.median, 20000);
    EXPECT_EQ(spread.q3, 25000);
    EXPECT_EQ(spread.max, 30000);
}

TEST(ReportFigures, TheRangeAndTheStationChooseTheUnits)
{
    const CUnitRecords records = Read({RecordLine("2026-12-24T08:00:00.000Z", "A", "ok", 1000),
                                       RecordLine("2026-12-24T09:00:00.000Z", "A", "failed", 1000, 0, 0, "verify", "x"),
                                       RecordLine("2026-12-24T09:30:00.000Z", "B", "ok", 1000),
                                       RecordLine("2026-12-24T10:00:00.000Z", "A", "ok", 1000)});
    CReportFilter filter;
    // The second argument is the present moment, from which texts such as 8h are counted back. A
    // full date does not depend on it, so 0 will do.
    filter.since = ParseReportTime("2026-12-24T09:00", 0);
    filter.until = ParseReportTime("2026-12-24T10:00", 0);
    CReportFigures figures = ComputeReportFigures(records, filter);
    EXPECT_EQ(figures.units, 2u); // from 09:00 on, before 10:00
    EXPECT_EQ(figures.failed, 1u);
    // The range stays in force and the station narrows it further: of the units at 09:00 and 09:30
    // only the first is A's. B must then vanish from the station list, not stay with zero units.
    filter.station = "A";
    figures = ComputeReportFigures(records, filter);
    EXPECT_EQ(figures.units, 1u);
    ASSERT_EQ(figures.stations.size(), 1u);
    EXPECT_EQ(figures.stations[0].name, "A");
}

TEST(ReportFigures, ARecordOfANewerFormIsShownAsFarAsUnderstood)
{
    // Each record departs from the known form in its own way: a result that is neither ok nor
    // failed with a field nobody knows, a name and a duration of another type, and no time at all.
    // None of them may be dropped or counted as torn.
    const CUnitRecords records =
        Read({R"({"time":"2026-12-24T08:00:00.000Z","station":"A","result":"unused","serial":7,"reason":"stopped","retries":0,"durationMs":500})",
              R"({"time":"2026-12-24T08:00:05.000Z","station":"A","result":"ok","name":{"text":"ZORV","hex":"5A4F5256"},"retries":1,"durationMs":"900"})",
              R"({"station":"A","result":"ok","retries":0,"durationMs":700})"});
    const CReportFigures figures = ComputeReportFigures(records, {});
    EXPECT_EQ(figures.units, 3u);
    EXPECT_EQ(figures.passed, 2u);
    EXPECT_EQ(figures.failed, 0u);
    // Looking up with at throws when the key is absent, so a result that was not kept fails the
    // test instead of reading as zero.
    EXPECT_EQ(figures.otherResults.at("unused"), 1u);
    EXPECT_EQ(figures.retries, 1u);
    // The record without a time still counts among the units above; it is only noted as undated.
    EXPECT_EQ(figures.undated, 1u);
    EXPECT_EQ(figures.unknownFields.at("reason"), 1u);
    EXPECT_EQ(figures.unknownFields.at("name (in another form)"), 1u);
    EXPECT_EQ(figures.unknownFields.at("durationMs (in another form)"), 1u);
    // The serial is taken even from a record whose result is not understood.
    EXPECT_EQ(figures.block.highestSerial, 7u);
    ASSERT_EQ(figures.stations.size(), 1u);
    EXPECT_EQ(figures.stations[0].durations.count, 2u); // the 900 written as text is not taken
}

TEST(ReportFigures, TheBlockRunsOutAtTheRateOfTheLastSevenDays)
{
    // One address a day over the last two days (the one a month earlier lies outside the seven);
    // 90 of 100 left from 2026-12-03 are 90 days.
    CUnitRecords records = Read({RecordLine("2026-11-01T00:00:00.000Z", "A", "ok", 1000, 0, 7),
                                 RecordLine("2026-12-01T00:00:00.000Z", "A", "ok", 1000, 0, 8),
                                 RecordLine("2026-12-02T00:00:00.000Z", "A", "ok", 1000, 0, 9),
                                 RecordLine("2026-12-03T00:00:00.000Z", "A", "ok", 1000, 0, 10)});
    CPoolStatus block;
    block.first = 0x001A7D100000;
    block.last = block.first + 99;
    // Ten of the hundred addresses are gone, which leaves the 90 the end date is worked out from.
    block.handed = 10;
    // The block has to be set before the figures are computed, as they are made from the records
    // alone.
    records.SetBlock(block);
    const CReportFigures figures = ComputeReportFigures(records, {});
    ASSERT_TRUE(figures.block.hasRate);
    // Serials 8, 9 and 10 fall within the seven days. They span two days, so the rate is two steps
    // in two days, 1.0, and not three addresses in two days, 1.5.
    EXPECT_EQ(figures.block.rateTaken, 3u);
    EXPECT_NEAR(figures.block.perDay, 1.0, 1e-9);
    ASSERT_TRUE(figures.block.hasEnd);
    // From 3 December, 28 days reach the 31st, January makes 59, February 87, and three more end
    // on 3 March.
    EXPECT_EQ(ReportDateText(figures.block.end), "2027-03-03");
    ASSERT_FALSE(figures.block.use.empty());
    // The course of use runs from oldest to newest and keeps serial 7, although that record is too
    // old to count for the rate.
    EXPECT_EQ(figures.block.use.back().second, 10u);
    EXPECT_EQ(figures.block.use.front().second, 7u);
}

TEST(ReportFigures, WithoutThePoolTheRecordsTellOnlyTheHighestSerial)
{
    // No block is set here. Two serials an hour apart are enough for a rate, but without the
    // block's size nobody can say when it ends.
    const CReportFigures figures = ComputeReportFigures(
        Read({RecordLine("2026-12-01T00:00:00.000Z", "A", "ok", 1000, 0, 41),
              RecordLine("2026-12-01T01:00:00.000Z", "A", "ok", 1000, 0, 42)}),
        {});
    EXPECT_FALSE(figures.block.known);
    EXPECT_EQ(figures.block.highestSerial, 42u);
    EXPECT_TRUE(figures.block.hasRate);
    EXPECT_FALSE(figures.block.hasEnd);
}

namespace {

// One text for ParseReportTime. The iso field is compared only when the text is valid, so refused
// texts leave it empty.
struct CTimeCase {
    const char* name;
    const char* text;
    bool valid;
    const char* iso; // as ReportIsoText writes it
};

// "now" is 2026-12-24T19:05:42.125Z.
const CTimeCase TIME_CASES[] = {
    {"Date", "2026-12-24", true, "2026-12-24T00:00:00.000Z"},
    {"Minute", "2026-12-24T07:00", true, "2026-12-24T07:00:00.000Z"},
    {"SecondWithBlank", "2026-12-24 07:00:30", true, "2026-12-24T07:00:30.000Z"},
    {"RecordTime", "2026-12-24T19:05:42.125Z", true, "2026-12-24T19:05:42.125Z"},
    {"LeapDay", "2028-02-29T12:00", true, "2028-02-29T12:00:00.000Z"},
    {"Today", "today", true, "2026-12-24T00:00:00.000Z"},
    {"HoursAgo", "8h", true, "2026-12-24T11:05:42.125Z"},
    {"DaysAgo", "7d", true, "2026-12-17T19:05:42.125Z"},
    {"MinutesAgo", "30m", true, "2026-12-24T18:35:42.125Z"},
    {"NoMonth13", "2026-13-01", false, ""},
    {"NoWord", "yesterday", false, ""},
    {"NoUnit", "8x", false, ""},
    {"NothingAfterT", "2026-12-24T", false, ""},
    {"Empty", "", false, ""},
};

class ReportTimeTest : public testing::TestWithParam<CTimeCase> {};

} // namespace

TEST_P(ReportTimeTest, TimesAreReadInUtc)
{
    // The number is the length of the text, milliseconds and Z included.
    const auto now = ParseRecordTime("2026-12-24T19:05:42.125Z", 24);
    ASSERT_TRUE(now);
    // Spans count back from now and keep its milliseconds, so 8h gives 11:05:42.125, while today
    // goes back to midnight UTC.
    const auto time = ParseReportTime(GetParam().text, *now);
    // Also covers the refused texts: for them both sides are false and the comparison below is
    // passed over.
    ASSERT_EQ(time.has_value(), GetParam().valid);
    if (time) {
        EXPECT_EQ(ReportIsoText(*time), GetParam().iso);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReportTimeTest, testing::ValuesIn(TIME_CASES), CaseName);

TEST(ReportFigures, AnAddressTakenAndNeverSentIsCountedAsLost)
{
    // The program's record of a unit whose address was taken but never written, and an escaped name.
    const CUnitRecords records = Read(
        {R"({"time":"2026-12-24T08:00:00.000Z","station":"A","serial":4,"addressUnused":true,"name":"\\xFF1","nameEscaped":true,"result":"failed","step":"name","message":"too long","retries":0,"durationMs":100})",
         R"({"time":"2026-12-24T08:00:01.000Z","station":"A","serial":5,"result":"failed","step":"log","message":"No space left on device","retries":0,"durationMs":100})"});
    // Both units failed and both carry a serial, but only the first is marked addressUnused. The
    // count of one below shows that the mark decides, not the failure.
    const CReportFigures figures = ComputeReportFigures(records, {});
    EXPECT_EQ(figures.failed, 2u);
    EXPECT_EQ(figures.block.unused, 1u);
    // The marks addressUnused and nameEscaped must be known to the reader, or they would be listed
    // here.
    EXPECT_TRUE(figures.unknownFields.empty());
    // Looks for part of the sentence only, so the words around it may change.
    EXPECT_NE(BlockText(figures.block).find("1 taken and never sent to a unit"), std::string::npos);
}

TEST(ReportFigures, EscapesBlanksAndOtherScriptsReadAsTheyMean)
{
    // The database gives its records back with blanks; a message may hold quotes, a name any bytes.
    const CUnitRecords records = Read(
        {R"({"time": "2026-12-24T08:00:00.000Z", "station": "Линия 3", "result": "failed", "step": "verify", "message": "Verify \"Fail\"!\tagain", "name": "\u00ff\\xfe", "retries": 0, "durationMs": 1000})",
         R"({"time":"2026-12-24T08:00:01.000Z","station":"Линия 3","result":"ok","name":"ZORV\\x01","retries":0,"durationMs":3000})"});
    // In the raw strings a backslash and t are two characters; reading the JSON must turn them
    // into one real tab, which is what the expected cause below contains.
    const CReportFigures figures = ComputeReportFigures(records, {});
    EXPECT_EQ(figures.units, 2u);
    EXPECT_EQ(figures.torn, 0u);
    // Both records spell the station the same way, one with blanks after the colons and one
    // without, and must end up in a single row.
    ASSERT_EQ(figures.stations.size(), 1u);
    EXPECT_EQ(figures.stations[0].name, "Линия 3");
    // The mean of 1000 and 3000, so the durations of both records were read.
    EXPECT_EQ(figures.stations[0].durations.median, 2000);
    ASSERT_EQ(figures.failures.size(), 1u);
    EXPECT_EQ(figures.failures[0].causes[0].cause, "Verify \"Fail\"!\tagain");
    EXPECT_TRUE(figures.unknownFields.empty());
}
