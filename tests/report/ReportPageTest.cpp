// The page as text: self-contained, with the figures, every chart, and what the records say escaped.
#include <gtest/gtest.h>

#include "production/report/ReportPage.h"
#include "production/report/ReportSources.h"
#include "production/report/ReportText.h"
#include "tests/report/ReportRecordLines.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

CReportFigures Figures()
{
    CUnitRecords records;
    ReadLogText(RecordLine("2026-12-24T08:00:00.000Z", "<A&B>", "ok", 9000, 1, 1) + "\n" +
                    RecordLine("2026-12-24T08:00:30.000Z", "<A&B>", "failed", 8000, 0, 2, "verify", "Verify <Fail>!") +
                    "\n" + RecordLine("2026-12-24T09:10:00.000Z", "C", "ok", 11000, 0, 3) + "\n{\"time\":",
                "units.jsonl", records);
    CPoolStatus block;
    block.first = 0x001A7D100000;
    block.last = block.first + 999;
    block.handed = 3;
    records.SetBlock(block);
    return ComputeReportFigures(records, {});
}

} // namespace

TEST(ReportPage, ThePageStandsAloneWithEveryChartAndFigure)
{
    const CReportFigures figures = Figures();
    CReportPageInfo info;
    info.sources = {"units.jsonl", "postgresql://station:secret@line3-db/line3"};
    const std::string page = ReportPage(figures, info);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    for (const char* absent : {"<script", "src=", "href=", "url(", "@import", "secret"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    // The only address is the SVG namespace's name, which is never fetched.
    EXPECT_EQ(Count(page, "http:") + Count(page, "https:"), Count(page, "http://www.w3.org/2000/svg"));
    EXPECT_EQ(Count(page, "<svg"), 5u);
    EXPECT_NE(page.find("@media print"), std::string::npos);
    EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
    EXPECT_NE(page.find("postgresql://station@line3-db/line3"), std::string::npos);
    for (const char* figure : {">3<", ">2<", ">1<", "66.7 %", ">997<", "&lt;A&amp;B&gt;", "Verify &lt;Fail&gt;!",
                               "units.jsonl:4"})
        EXPECT_NE(page.find(figure), std::string::npos) << figure;
    EXPECT_EQ(page.find("<A&B>"), std::string::npos);
}

TEST(ReportPage, TheTextAndTheJsonCarryTheSameFigures)
{
    const CReportFigures figures = Figures();
    const std::string text = ReportText(figures);
    for (const char* figure : {"Units 3", "Passed 2, failed 1, yield 66.7 %", "Retries 1, on 1 unit", "verify",
                               "997 left of 1000", "1 line passed over"})
        EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
    const auto json = ReportJson(figures);
    EXPECT_EQ(json["units"], 3);
    EXPECT_EQ(json["failedBy"][0]["step"], "verify");
    EXPECT_EQ(json["addresses"]["left"], 997);
    EXPECT_EQ(json["tornLines"], 1);
    EXPECT_EQ(json["stations"][0]["station"], "<A&B>");
}
