// The page as a person sees it: loaded in a real headless browser (the report
// stage, scripts/ci.d/55-report-page.sh, names it in TALVIK_TEST_BROWSER),
// its screenshots at a desk's and a phone's width not blank, its text holding
// the figures, its printout made, no console message, and tidy finding the
// HTML valid. TALVIK_REPORT_PICTURE, when set, receives the desk screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "production/report/ReportPage.h"
#include "production/report/ReportSources.h"
#include "production/report/ReportText.h"
#include "tests/report/ReportRecordLines.h"
#include "tests/support/CTempFolder.h"

namespace {

// A day shift of three stations: every unit's time, result and retries from a small random state.
std::string ShiftLog()
{
    // The fixed seed gives runs of one build the same log. The state wraps at 32 bits, and the
    // shift drops the low bits, which repeat soonest in a generator of this kind. The bound must
    // not be zero.
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    // Three of the six entries are write-table, which makes it the likeliest step to fail.
    const char* steps[] = {"verify", "write-table", "write-table", "write-table", "read-address", "write-name"};
    std::string log;
    std::uint64_t serial = 0;
    for (const char* station : {"A", "B", "C"}) {
        // Milliseconds since midnight: a station starts at 07:00 and begins units until 15:00.
        long long ms = 7 * MS_PER_HOUR;
        const long long base = station[0] == 'A' ? 9000 : station[0] == 'B' ? 12000 : 10500;
        while (ms < 15 * MS_PER_HOUR) {
            // Spreads the time around the station's base, for A from 7000 to 10999 ms. The cast
            // comes before the subtraction so that a small draw can go below zero instead of
            // wrapping.
            const long long duration = base + static_cast<long long>(next(4000)) - 2000;
            const bool failed = next(100) < 5;
            char time[32];
            std::snprintf(time, sizeof time, "2026-12-24T%02lld:%02lld:%02lld.%03lldZ", ms / MS_PER_HOUR,
                          ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
            log += RecordLine(time, station, failed ? "failed" : "ok", duration, next(10) < 2 ? 1 : 0, ++serial,
                              steps[next(6)], "Write EEPROM fail!") +
                   "\n";
            // The next unit begins 20 to just under 80 seconds after this one ends.
            ms += duration + 20000 + next(60000);
        }
    }
    // The last line breaks off inside a key and has no line end, so it must be counted as torn and
    // not as a unit.
    return log + R"({"time":"2026-12-24T15:00:01.000Z","station":"B","po)";
}

// TALVIK_TEST_BROWSER must be set, since a null pointer cannot be added to a string; SetUp skips
// the test before it gets here. The timeout turns a browser that hangs into a non-zero status.
std::string BrowserCommand(const std::string& profile)
{
    std::string command = std::string("timeout 90 ") + std::getenv("TALVIK_TEST_BROWSER") + " --headless";
    // The browser's own sandbox cannot run as root.
    if (geteuid() == 0)
        command += " --no-sandbox";
    return command + " --disable-gpu --no-first-run --disable-background-networking --disable-component-update "
                     "--disable-sync --hide-scrollbars --user-data-dir=" + profile;
}


// How many colours the picture has (ImageMagick's count): a blank page has one.
int ColourCount(const std::string& png)
{
    // std::system returns only a status, so the count travels through a file beside the picture. A
    // failed conversion gives -1, which also fails the caller's check for more than 16 colours.
    const std::string out = png + ".colours";
    if (std::system(("convert " + png + " -format %k info: > " + out).c_str()) != 0)
        return -1;
    return std::atoi(ReadWholeFile(out).c_str());
}

// Takes the generated log the whole way for each test: text to records, records and address block
// to figures, figures to a page on disk. The tests keep the figures to compare them with what the
// browser shows.
class ReportBrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp returns at once and keeps the test body from running, so the members
        // below stay unset without harm.
        if (!std::getenv("TALVIK_TEST_BROWSER"))
            GTEST_SKIP() << "no browser named (the report-page stage names one)";
        CUnitRecords records;
        ReadLogText(ShiftLog(), "units.jsonl", records);
        CPoolStatus block;
        block.first = 0x001A7D100000;
        // Both ends belong to the block, which makes 10,000 addresses.
        block.last = block.first + 9999;
        block.handed = 2600;
        records.SetBlock(block);
        m_figures = ComputeReportFigures(records, {});
        CReportPageInfo info;
        info.sources = {"units.jsonl", "line3.pool"};
        info.madeAt = *ParseRecordTime("2026-12-24T15:00:00Z", 20);
        m_page = m_folder.Write("line3.html", ReportPage(m_figures, info));
    }

    // Each run is given its own profile name, so no browser finds a profile left by another.
    std::string Browser(const std::string& profileName) { return BrowserCommand(m_folder.Path(profileName)); }

    CTempFolder m_folder;
    CReportFigures m_figures;
    std::string m_page;
};

} // namespace

TEST_F(ReportBrowserTest, ThePageIsValidHtml)
{
    const std::string out = m_folder.Path("tidy.out");
    // Tidy ends with 0 only when it has neither errors nor warnings, so a mere warning fails this
    // test too.
    const int status = std::system(("tidy -q -e " + m_page + " > " + out + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << ReadWholeFile(out);
}

TEST_F(ReportBrowserTest, TheBrowserShowsTheFiguresWithoutAConsoleMessage)
{
    const std::string dom = m_folder.Path("dom.html");
    const std::string log = m_folder.Path("browser.log");
    // The page's final DOM goes to standard output and the browser's log to standard error. They
    // are kept apart so that the figures are sought only in the page and console messages only in
    // the log.
    const int status = std::system((Browser("dom") + " --enable-logging=stderr --v=0 --dump-dom file://" + m_page +
                                    " > " + dom + " 2> " + log)
                                       .c_str());
    ASSERT_EQ(status, 0) << ReadWholeFile(log);
    const std::string text = ReadWholeFile(dom);
    // The expected texts come from the same figures the page was made from, so this shows that
    // they reach the reader, not that they are right. The last one is the torn line: one line per
    // unit comes before it, so its number is units + 1.
    const std::vector<std::string> figures = {
        "Line report",
        std::to_string(m_figures.units),
        std::to_string(m_figures.passed),
        FixedText(m_figures.Yield(), 1) + " %",
        ReportDateText(m_figures.block.end),
        std::to_string(m_figures.block.status.Left()),
        "write-table",
        "Time per unit by station",
        "units.jsonl:" + std::to_string(m_figures.units + 1),
    };
    for (const std::string& figure : figures)
        EXPECT_NE(text.find(figure), std::string::npos) << figure;
    EXPECT_EQ(std::count(text.begin(), text.end(), '<') > 1000, true);
    EXPECT_EQ(ReadWholeFile(log).find("CONSOLE"), std::string::npos) << ReadWholeFile(log);
}

TEST_F(ReportBrowserTest, ScreenshotsAtADeskAndAPhoneAreNotBlankAndThePagePrints)
{
    struct CView {
        const char* name;
        const char* size;
    };
    // The sizes are width and height. The width picks the layout under test; the height is
    // generous because the screenshot covers just the window.
    for (const CView& view : {CView{"desk", "1100,4000"}, CView{"phone", "390,6000"}}) {
        const std::string png = m_folder.Path(std::string(view.name) + ".png");
        const int status = std::system((Browser(view.name) + " --window-size=" + view.size + " --screenshot=" + png +
                                        " file://" + m_page + " > /dev/null 2>&1")
                                           .c_str());
        ASSERT_EQ(status, 0) << view.name;
        EXPECT_GT(ColourCount(png), 16) << view.name;
        const char* picture = std::getenv("TALVIK_REPORT_PICTURE");
        if (picture && std::string(view.name) == "desk")
            std::filesystem::copy_file(png, picture, std::filesystem::copy_options::overwrite_existing);
    }
    const std::string pdf = m_folder.Path("line3.pdf");
    const int status = std::system(
        (Browser("print") + " --print-to-pdf=" + pdf + " file://" + m_page + " > /dev/null 2>&1").c_str());
    ASSERT_EQ(status, 0);
    // Searching backwards from position 0 can match only at the very start, where a PDF has its
    // signature.
    EXPECT_EQ(ReadWholeFile(pdf).rfind("%PDF", 0), 0u);
}
