/*
 * Turns computed report figures into the text of one HTML document. ReportPage works out the
 * header lines, then appends the fragments that the section functions return; each fragment closes
 * the tags it opens, so the order of the calls decides only the order on the page. The sections
 * read the same CReportFigures, change nothing in it and share no other state. Cell, Head and
 * Figure escape what they are given, and loose sentences are escaped once they are put together,
 * so text travels raw until then. The SVG from the chart functions is inserted as it comes.
 */
#include "production/report/ReportPage.h"

#include "production/report/ReportText.h"
#include "production/report/SvgCharts.h"

namespace {

// The class names must match those written by the functions below. Of two rules with equal weight
// the later one wins, so both @media blocks have to stay under the base rules they override. On a
// narrow screen a chart is held at 42rem, wider than the 40rem limit, which is what makes it
// scroll inside its figure. Print sets the table wrapper back to visible overflow, since paper
// cannot scroll. A closing parenthesis followed by a double quote would end the raw string, so the
// CSS must not contain that pair.
constexpr const char* STYLE = R"(
:root { color: #1a1a1a; background: #fff; }
body { font-family: "DejaVu Sans", "Segoe UI", sans-serif; font-size: 16px; line-height: 1.45; margin: 0 auto;
       max-width: 62rem; padding: 1rem 1.25rem 3rem; }
h1 { font-size: 1.6rem; margin: 0.5rem 0 0.25rem; }
h2 { font-size: 1.25rem; margin: 2rem 0 0.5rem; border-bottom: 2px solid #1b4f8a; padding-bottom: 0.2rem; }
p.meta { margin: 0; color: #3d3d3d; }
.figures { display: grid; grid-template-columns: repeat(auto-fit, minmax(9.5rem, 1fr)); gap: 0.75rem; margin: 1rem 0;
           padding: 0; list-style: none; }
.figures li { border: 1px solid #6b6b6b; border-radius: 4px; padding: 0.5rem 0.75rem; }
.figures .value { display: block; font-size: 1.5rem; font-weight: bold; }
.figures .label { display: block; font-size: 0.9rem; color: #3d3d3d; }
figure { margin: 0.5rem 0 1rem; }
figure svg { width: 100%; height: auto; display: block; }
figcaption { font-size: 0.9rem; color: #3d3d3d; }
.table { overflow-x: auto; }
table { border-collapse: collapse; margin: 0.5rem 0 1rem; font-size: 0.95rem; }
th, td { border: 1px solid #8a8a8a; padding: 0.25rem 0.5rem; text-align: right; vertical-align: top;
         white-space: nowrap; }
th:first-child, td:first-child, td.text { text-align: left; }
thead th { background: #e8eef6; }
caption { text-align: left; font-weight: bold; padding: 0.25rem 0; }
ul.notes { padding-left: 1.25rem; }
@media (max-width: 40rem) {
  body { font-size: 15px; padding: 0.5rem 0.6rem 2rem; }
  h1 { font-size: 1.3rem; }
  .figures { grid-template-columns: repeat(2, 1fr); gap: 0.5rem; }
  .figures .value { font-size: 1.2rem; }
  table { font-size: 0.85rem; }
  /* A chart keeps a width at which its words stay readable, and scrolls sideways. */
  figure { overflow-x: auto; }
  figure svg { min-width: 42rem; }
}
@media print {
  body { max-width: none; padding: 0; font-size: 11pt; }
  h2 { break-after: avoid; page-break-after: avoid; }
  figure, table, .figures li { break-inside: avoid; page-break-inside: avoid; }
  thead th { background: none; }
  .table { overflow: visible; }
}
)";

// Takes raw text; text escaped beforehand would be escaped twice. The first column is left-aligned
// by the style sheet anyway, so isText matters for words in later columns, such as the cause of a
// failure.
std::string Cell(const std::string& text, bool isText = false)
{
    return std::string(isText ? "<td class=\"text\">" : "<td>") + EscapeMarkup(text) + "</td>";
}

// The number and order of names must match the Cell calls of the rows below it, as nothing ties
// the two together.
std::string Head(const std::vector<std::string>& names)
{
    std::string row = "<thead><tr>";
    for (const std::string& name : names)
        row += "<th scope=\"col\">" + EscapeMarkup(name) + "</th>";
    return row + "</tr></thead>";
}

std::string Figure(const std::string& value, const std::string& label)
{
    return "<li><span class=\"value\">" + EscapeMarkup(value) + "</span><span class=\"label\">" +
           EscapeMarkup(label) + "</span></li>\n";
}

// Returns "-" for an empty whole, which avoids a division by zero and keeps "nothing to judge"
// apart from a true "0.0 %". For example, 39 of 40 gives "97.5 %".
std::string Percent(std::uint64_t part, std::uint64_t whole)
{
    return whole == 0 ? "-" : FixedText(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1) + " %";
}

// For slots shorter than a day the end loses the first 11 characters of its text; from one day up
// it is written whole. This leans on the width of what ReportMinuteText returns: substr throws if
// the text is shorter than 11 characters.
std::string SlotText(ReportTimeMs start, ReportTimeMs slotMs)
{
    return ReportMinuteText(start) + " to " + ReportMinuteText(start + slotMs).substr(slotMs < MS_PER_DAY ? 11 : 0);
}

// Gives units without a station name a visible label, used alike in the chart, the tables and the
// box plot so that their rows can be matched.
std::string StationName(const std::string& name)
{
    return name.empty() ? "(none)" : name;
}

std::string Summary(const CReportFigures& figures)
{
    std::string html = "<ul class=\"figures\">\n";
    html += Figure(std::to_string(figures.units), "units");
    html += Figure(std::to_string(figures.passed), "passed");
    html += Figure(std::to_string(figures.failed), "failed");
    // Yield is asked for only after HasYield; otherwise the tile shows "-".
    html += Figure(figures.HasYield() ? FixedText(figures.Yield(), 1) + " %" : "-", "yield");
    html += Figure(std::to_string(figures.retries), "retries, on " + std::to_string(figures.unitsWithRetries) + " units");
    // With a known block its own counts are shown. Without one, the highest serial number in the
    // records is the best hint there is, and zero means that none was found, so the tile is left
    // out.
    if (figures.block.known) {
        html += Figure(std::to_string(figures.block.status.handed), "addresses handed");
        html += Figure(std::to_string(figures.block.status.Left()), "addresses left");
    } else if (figures.block.highestSerial > 0) {
        html += Figure(std::to_string(figures.block.highestSerial), "highest serial number");
    }
    // Tested apart from the branch above, because the end date has its own flag.
    if (figures.block.hasEnd)
        html += Figure(ReportDateText(figures.block.end), "the block runs out (recent rate)");
    return html + "</ul>\n";
}

// Builds the chart and the table from the same stations in the same order. With no slots it
// returns before both, so the sentence stands in for the whole section.
std::string StationSection(const CReportFigures& figures)
{
    std::string html = "<h2>Units per hour by station</h2>\n";
    if (figures.slots.empty())
        return html + "<p>No unit has a time to place it in.</p>\n";
    // The chart takes the start times as one list and the values as others, so slots keeps the
    // order of figures.slots.
    std::vector<ReportTimeMs> slots;
    for (const CTimeSlot& slot : figures.slots)
        slots.push_back(slot.start);
    std::vector<CChartSeries> series;
    for (const CStationFigures& station : figures.stations)
        series.push_back({StationName(station.name), station.perHour});
    // The slot length is in ms; dividing by 60000 gives minutes, so 900000 is written as "15".
    html += "<figure>" +
            TimeLineChart("Units per hour of each station over the range", slots, figures.slotMs, series, "units/h") +
            "<figcaption>Units started in each slot of " + FixedText(static_cast<double>(figures.slotMs) / 60000.0, 0) +
            " minutes, as units per hour; each station has its own line pattern and marker, and is named at its "
            "line's end.</figcaption></figure>\n";
    html += "<div class=\"table\"><table><caption>Stations</caption>" +
            Head({"station", "units", "passed", "failed", "yield", "retries", "units/h", "median per unit",
                  "fastest", "slowest"}) +
            "<tbody>";
    for (const CStationFigures& station : figures.stations) {
        // Without a single duration there is no median, minimum or maximum to show, so those three
        // cells get "-" instead of a misleading zero.
        const bool timed = station.durations.count > 0;
        // The yield divides by passed plus failed, not by units, so a unit with some other result
        // does not lower it: 18 passed and 2 failed out of 21 units give "90.0 %". The ten cells
        // follow the ten names given to Head.
        html += "<tr>" + Cell(StationName(station.name), true) + Cell(std::to_string(station.units)) +
                Cell(std::to_string(station.passed)) + Cell(std::to_string(station.failed)) +
                Cell(Percent(station.passed, station.passed + station.failed)) + Cell(std::to_string(station.retries)) +
                Cell(station.unitsPerHour > 0 ? FixedText(station.unitsPerHour, 1) : "-") +
                Cell(timed ? SecondsText(station.durations.median) : "-") +
                Cell(timed ? SecondsText(station.durations.min) : "-") +
                Cell(timed ? SecondsText(station.durations.max) : "-") + "</tr>";
    }
    return html + "</tbody></table></div>\n";
}

// Draws the yield of each slot as one series, then names the worst slot in a sentence, so that the
// low point can be read without the chart.
std::string YieldSection(const CReportFigures& figures)
{
    std::string html = "<h2>Yield over time</h2>\n";
    if (figures.slots.empty())
        return html + "<p>No unit has a time to place it in.</p>\n";
    std::vector<ReportTimeMs> slots;
    CChartSeries yield{"yield", {}};
    for (const CTimeSlot& slot : figures.slots) {
        slots.push_back(slot.start);
        const std::uint64_t judged = slot.passed + slot.failed;
        // Pushes one value for each slot, even an empty one, to keep values in step with slots.
        // The -1 lies outside 0 to 100 and so marks a gap that cannot be mistaken for a slot where
        // every unit failed. With 19 passed and 1 failed the value is 95.
        yield.values.push_back(judged == 0 ? -1.0 : 100.0 * static_cast<double>(slot.passed) / static_cast<double>(judged));
    }
    html += "<figure>" + TimeLineChart("Yield in per cent over the range", slots, figures.slotMs, {yield}, "%", 100) +
            "<figcaption>Passed units as a share of those passed or failed in each slot; a slot without units "
            "leaves a gap.</figcaption></figure>\n";
    // The slot with the lowest yield, in words: the chart shows the others.
    const CTimeSlot* lowest = nullptr;
    for (const CTimeSlot& slot : figures.slots) {
        // Skipping these slots avoids 0/0. The result would be NaN, and since no comparison with
        // NaN is true, such a slot taken first would never be replaced.
        if (slot.passed + slot.failed == 0)
            continue;
        const auto share = [](const CTimeSlot& one) {
            return static_cast<double>(one.passed) / static_cast<double>(one.passed + one.failed);
        };
        // The strict comparison keeps the earlier entry when two slots have the same share. The
        // pointer refers into figures.slots, which outlives this function's use of it.
        if (!lowest || share(slot) < share(*lowest))
            lowest = &slot;
    }
    // Stays null when no slot holds a passed or failed unit; the section then ends after the
    // chart.
    if (lowest)
        html += "<p>" +
                EscapeMarkup("Lowest: " + Percent(lowest->passed, lowest->passed + lowest->failed) + " (" +
                             std::to_string(lowest->passed) + " passed, " + std::to_string(lowest->failed) +
                             " failed) from " + SlotText(lowest->start, figures.slotMs) + " UTC.") +
                "</p>\n";
    return html;
}

// Relies on figures.failures being sorted already: the captions say "most first", but nothing is
// sorted here.
std::string FailureSection(const CReportFigures& figures)
{
    std::string html = "<h2>Failures by step</h2>\n";
    if (figures.failures.empty())
        return html + "<p>No unit failed.</p>\n";
    std::vector<CParetoBar> bars;
    for (const CStepFailures& step : figures.failures)
        bars.push_back({step.step, static_cast<double>(step.count)});
    html += "<figure>" + ParetoChart("Failures by step, most first, with their running share", bars) +
            "<figcaption>The steps at which units failed, most first.</figcaption></figure>\n";
    html += "<div class=\"table\"><table><caption>Failures by step and cause</caption>" +
            Head({"step", "cause", "failures", "share"}) + "<tbody>";
    // Each step gives one row marked "all", followed by a row for each cause with the step cell
    // left blank.
    for (const CStepFailures& step : figures.failures) {
        html += "<tr>" + Cell(step.step, true) + Cell("all", true) + Cell(std::to_string(step.count)) +
                Cell(Percent(step.count, figures.failed)) + "</tr>";
        // Causes are measured against all failed units, not against their step, so the column can
        // be compared from top to bottom. With 20 failures, a step with 5 shows "25.0 %" and a
        // cause with 2 of those shows "10.0 %".
        for (const CCauseCount& cause : step.causes)
            html += "<tr>" + Cell("", true) + Cell(cause.cause, true) + Cell(std::to_string(cause.count)) +
                    Cell(Percent(cause.count, figures.failed)) + "</tr>";
    }
    return html + "</tbody></table></div>\n";
}

// Collects the stations that have durations once, and uses the same rows for the plot and the
// table, so both list the same stations in the same order.
std::string DurationSection(const CReportFigures& figures)
{
    std::string html = "<h2>Time per unit by station</h2>\n";
    std::vector<CBoxRow> rows;
    for (const CStationFigures& station : figures.stations) {
        const CDurationSpread& spread = station.durations;
        // A spread with no count has no quartiles, so the station is left out rather than drawn at
        // zero.
        if (spread.count > 0)
            rows.push_back({StationName(station.name), spread.min, spread.q1, spread.median, spread.q3, spread.max,
                            spread.count});
    }
    if (rows.empty())
        return html + "<p>No record gives its unit's time.</p>\n";
    html += "<figure>" + BoxPlotChart("Time per unit of each station: quartiles, median and range", rows) +
            "<figcaption>The box spans the middle half of the units' times, the thick line is the median, the "
            "whiskers reach the fastest and the slowest unit.</figcaption></figure>\n";
    html += "<div class=\"table\"><table><caption>Time per unit (seconds)</caption>" +
            Head({"station", "units", "fastest", "quarter", "median", "three quarters", "slowest"}) + "<tbody>";
    // The rows stay in ms for the chart and are divided only here; the caption names the unit, so
    // the cells hold bare numbers, 61000 becoming "61.0".
    for (const CBoxRow& row : rows)
        html += "<tr>" + Cell(row.name, true) + Cell(std::to_string(row.count)) + Cell(FixedText(row.min / 1000, 1)) +
                Cell(FixedText(row.q1 / 1000, 1)) + Cell(FixedText(row.median / 1000, 1)) +
                Cell(FixedText(row.q3 / 1000, 1)) + Cell(FixedText(row.max / 1000, 1)) + "</tr>";
    return html + "</tbody></table></div>\n";
}

// The two sentences are written in every case, as BlockText and BlockEndText have wording for an
// unknown block too. Only the chart depends on there being points of use.
std::string BlockSection(const CReportFigures& figures)
{
    const CBlockFigures& block = figures.block;
    std::string html = "<h2>The address block</h2>\n<p>" + EscapeMarkup("Addresses: " + BlockText(block)) + "<br>" +
                       EscapeMarkup("Block: " + BlockEndText(block)) + "</p>\n";
    if (block.use.empty())
        return html;
    std::vector<CUsePoint> use;
    for (const auto& [time, handed] : block.use)
        use.push_back({time, static_cast<double>(handed)});
    // An unknown block has no size, so 0 is passed in its place. The projected end counts only
    // together with hasEnd, which also decides whether the caption mentions the rate.
    html += "<figure>" +
            BlockUseChart("Addresses handed over time, with the block's projected end", use,
                          block.known ? static_cast<double>(block.status.Size()) : 0, block.hasEnd, block.end) +
            "<figcaption>Addresses handed out of the block by each time" +
            std::string(block.hasEnd ? ", and the rest at the recent rate" : "") + ".</figcaption></figure>\n";
    return html;
}

// Returns an empty string when there is nothing to note, so the page gets no heading without a
// list. The sentences are the same ones the terminal report prints.
std::string Notes(const CReportFigures& figures)
{
    const std::vector<std::string> notes = ReportNotes(figures);
    if (notes.empty())
        return {};
    std::string html = "<h2>Notes on the records</h2>\n<ul class=\"notes\">";
    for (const std::string& note : notes)
        html += "<li>" + EscapeMarkup(note) + "</li>";
    return html + "</ul>\n";
}

} // namespace

std::string ShownSource(const std::string& source)
{
    const std::size_t scheme = source.find("://");
    if (scheme == std::string::npos)
        return source;
    const std::size_t hostEnd = source.find('/', scheme + 3);
    // Searches backwards from the first slash after the host, so an "@" later in the path is not
    // taken for the end of the user part. Without such a slash hostEnd is npos and the search
    // starts at the end of the string.
    const std::size_t at = source.rfind('@', hostEnd);
    if (at == std::string::npos || at < scheme)
        return source;
    const std::size_t colon = source.find(':', scheme + 3);
    // A colon behind the "@" belongs to the port, so there is nothing to cut.
    if (colon == std::string::npos || colon > at)
        return source;
    return source.substr(0, colon) + source.substr(at);
}

// Needs figures that are complete; it computes no totals itself. Range, filter and sources are
// joined as raw text and escaped once, where they enter the markup.
std::string ReportPage(const CReportFigures& figures, const CReportPageInfo& info)
{
    const std::string range = figures.hasRange ? ReportMinuteText(figures.from) + " to " + ReportMinuteText(figures.to) + " UTC"
                                               : std::string("no dated units");
    std::string sources;
    for (const std::string& source : info.sources)
        sources += (sources.empty() ? "" : ", ") + ShownSource(source);
    // Each part starts with its own comma, so any mix of filters can follow the range directly,
    // and no filter adds nothing.
    std::string chosen;
    if (info.filter.since)
        chosen += ", since " + ReportMinuteText(*info.filter.since);
    if (info.filter.until)
        chosen += ", until " + ReportMinuteText(*info.filter.until);
    if (!info.filter.station.empty())
        chosen += ", station " + info.filter.station;

    // The policy blocks every kind of load and allows inline styles only. A script, web font,
    // linked style sheet or image added to the page would therefore not work unless this line
    // changes too.
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                       "style-src 'unsafe-inline'\">\n<title>" +
                       EscapeMarkup("Line report, " + range) + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
    html += "<h1>Line report</h1>\n<p class=\"meta\">" + EscapeMarkup("Units from " + range + chosen + ".") +
            "</p>\n<p class=\"meta\">" +
            EscapeMarkup("From " + sources + "; made " + ReportMinuteText(info.madeAt) + " UTC by talvik-cli report.") +
            "</p>\n";
    html += Summary(figures);
    html += StationSection(figures);
    html += YieldSection(figures);
    html += FailureSection(figures);
    html += DurationSection(figures);
    html += BlockSection(figures);
    html += Notes(figures);
    return html + "</body>\n</html>\n";
}
