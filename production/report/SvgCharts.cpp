/*
 * Builds each chart as one string of SVG, 720 units wide, which the page can scale through the
 * viewBox. A chart function first settles its value scale, as a rule with NiceMax, then maps
 * values and times to coordinates and appends the parts in the order they are to be painted, since
 * later SVG elements cover earlier ones. In SVG y grows downwards, so the larger value gets the
 * smaller y. Names and labels are escaped in Open or Text, and nothing is kept from one call to
 * the next.
 */
#include "production/report/SvgCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Each darker than 4.5:1 against the white page, and each with a pattern and a marker of its own.
constexpr const char* COLOURS[] = {"#1b4f8a", "#a33b00", "#1e6b34", "#6a3d9a", "#8b1a4a", "#3d3d3d"};
constexpr const char* DASHES[] = {"", "8 4", "2 3", "10 3 2 3", "4 4", "1 5"};
// Must equal the number of entries in COLOURS and DASHES and match the cases in Marker. Styles are
// taken modulo this, so a seventh series looks like the first.
constexpr std::size_t STYLES = 6;
constexpr const char* TEXT = "#1a1a1a";
constexpr const char* GRID = "#c8c8c8";

// The margins are in viewBox units. A time chart keeps 720 - 64 - 120 = 536 of the width for its
// plot, and the right margin holds the names beside the lines.
constexpr double WIDTH = 720;
constexpr double LEFT = 64;
constexpr double RIGHT = 120;
constexpr double TOP = 24;
constexpr double BOTTOM = 52;

// Rounds to one decimal and drops a zero one: 12.34 gives "12.3" and 12.0 gives "12". Coordinates
// and shown values both pass through here.
std::string Num(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string result = text;
    if (result.size() > 2 && result.compare(result.size() - 2, 2, ".0") == 0)
        result.resize(result.size() - 2);
    return result;
}

// A tick step of 1, 2 or 5 times a power of ten that gives about five ticks up to max.
double NiceStep(double max)
{
    // The logarithm below needs a value above zero; an empty chart gets a step of 1.
    if (max <= 0)
        return 1;
    const double rough = max / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The factor 10 is needed when rough lies above 5 times the power: for a max of 4096, rough is
    // 819.2 and power 100, so 1, 2 and 5 are too small and the step is 1000.
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

double NiceMax(double max)
{
    // Rounds up to a whole number of steps, so the top grid line is the top of the plot: 4096
    // gives 5000, and 7 gives 8 by steps of 2. NiceStep finds the same step again for the rounded
    // value. For 0 the result is 1, which keeps the callers from dividing by zero.
    const double step = NiceStep(max);
    return std::max(step, std::ceil(max / step) * step);
}

// The text is escaped here, so callers pass it raw; escaping it before would show the entities.
// The argument extra goes into the tag as it is, so it must be ready markup that begins with a
// blank.
std::string Text(double x, double y, const std::string& text, const char* anchor = "start", int size = 12,
                 const std::string& extra = {})
{
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\" font-size=\"" +
           std::to_string(size) + "\" fill=\"" + TEXT + "\"" + extra + ">" + EscapeMarkup(text) + "</text>";
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& stroke, double width = 1,
                  const std::string& dash = {})
{
    std::string line = "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
                       "\" stroke=\"" + stroke + "\" stroke-width=\"" + Num(width) + "\"";
    if (!dash.empty())
        line += " stroke-dasharray=\"" + dash + "\"";
    return line + "/>";
}

// Draws the shape around (x, y), so the caller gives the data point itself and no corner. The
// shapes reach 4 or 5 units from it.
std::string Marker(std::size_t style, double x, double y)
{
    const std::string colour = COLOURS[style % STYLES];
    const std::string fill = " fill=\"" + colour + "\"";
    auto point = [&](double dx, double dy) { return Num(x + dx) + "," + Num(y + dy); };
    switch (style % STYLES) {
    case 0:
        return "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"4\"" + fill + "/>";
    case 1:
        return "<rect x=\"" + Num(x - 4) + "\" y=\"" + Num(y - 4) + "\" width=\"8\" height=\"8\"" + fill + "/>";
    case 2:
        return "<polygon points=\"" + point(0, -5) + " " + point(5, 4) + " " + point(-5, 4) + "\"" + fill + "/>";
    case 3:
        return "<polygon points=\"" + point(0, -5) + " " + point(5, 0) + " " + point(0, 5) + " " + point(-5, 0) + "\"" +
               fill + "/>";
    case 4:
        return "<polygon points=\"" + point(0, 5) + " " + point(5, -4) + " " + point(-5, -4) + "\"" + fill + "/>";
    default:
        return "<path d=\"M" + point(-4, -4) + "L" + point(4, 4) + "M" + point(-4, 4) + "L" + point(4, -4) +
               "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>";
    }
}

// The label is written as aria-label and as title, so both screen readers and browsers have a name
// for the drawing. The element stays open: each caller has to append "</svg>" on every way out.
std::string Open(const std::string& label, double height)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Num(WIDTH) + " " + Num(height) +
           "\" role=\"img\" aria-label=\"" + EscapeMarkup(label) + "\"><title>" +
           EscapeMarkup(label) + "</title>";
}

// The value scale at the left: grid lines with their numbers.
std::string ValueAxis(double plotTop, double plotBottom, double max, const std::string& unit, double left = LEFT,
                      double right = WIDTH - RIGHT)
{
    std::string svg;
    const double step = NiceStep(max);
    // The steps are added up in floating point and may pass max by a hair; the extra thousandth of
    // a step keeps the top line from being lost. The caller must give a max above zero, since y
    // divides by it.
    for (double value = 0; value <= max + step / 1000; value += step) {
        const double y = plotBottom - (plotBottom - plotTop) * value / max;
        svg += Line(left, y, right, y, GRID);
        svg += Text(left - 6, y + 4, Num(value), "end");
    }
    svg += Text(left - 6, plotTop - 10, unit, "end", 11);
    return svg;
}

// Cuts fixed places out of the text, so it depends on the layout ReportMinuteText writes. From
// seven days on the label is "12-24", below that "12-24 19:05".
std::string TimeLabel(ReportTimeMs time, ReportTimeMs span)
{
    const std::string minute = ReportMinuteText(time); // "2026-12-24 19:05"
    if (span >= 7 * MS_PER_DAY)
        return minute.substr(5, 5);
    return minute.substr(5);
}

// Time labels under the plot, about six of them.
std::string TimeAxis(ReportTimeMs from, ReportTimeMs to, double plotBottom, double left, double right)
{
    std::string svg = Line(left, plotBottom, right, plotBottom, TEXT);
    // At least 1 ms, so that a range without length still yields a span to divide.
    const ReportTimeMs span = std::max<ReportTimeMs>(to - from, 1);
    const int labels = 5;
    // Five parts have six ends, so both from and to get a label. The times split the span evenly
    // and need not fall on full hours or days.
    for (int i = 0; i <= labels; ++i) {
        const ReportTimeMs time = from + span * i / labels;
        const double x = left + (right - left) * i / labels;
        svg += Line(x, plotBottom, x, plotBottom + 4, TEXT);
        svg += Text(x, plotBottom + 18, TimeLabel(time, span), "middle", 11);
    }
    svg += Text((left + right) / 2, plotBottom + 38, "UTC", "middle", 11);
    return svg;
}

// Names beside the last points, moved apart so that none covers another.
std::string EndLabels(std::vector<std::pair<double, std::pair<double, std::string>>> labels, double x)
{
    // Pairs sort by their first member, the height, so the names are placed from top to bottom.
    std::sort(labels.begin(), labels.end());
    double last = -1e9;
    std::string svg;
    for (auto& [y, rest] : labels) {
        // A name sits 4 below its point's y to centre it on the marker, or 14 below the name
        // before it if that is lower. Points at 100 and 103 get their names at 104 and 118; names
        // move down, not up.
        const double placed = std::max(y + 4, last + 14);
        last = placed;
        svg += Text(rest.first + x, placed, rest.second, "start", 12, " font-weight=\"bold\"");
    }
    return svg;
}

} // namespace

// An apostrophe passes unchanged, so an attribute that holds this text must stand in double
// quotes. The cast to unsigned char matters where char is signed: without it the bytes of UTF-8
// characters would be negative, count as control characters and turn into blanks.
std::string EscapeMarkup(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            // Control characters have no place in a page; the bytes of other characters pass as they are.
            escaped += (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') ? ' ' : c;
        }
    }
    return escaped;
}

std::string TimeLineChart(const std::string& label, const std::vector<ReportTimeMs>& slots, ReportTimeMs slotMs,
                          const std::vector<CChartSeries>& series, const std::string& unit, double maxValue)
{
    // The legend takes four names to a row and pushes the plot down, while the plot itself stays
    // 220 high. Five series need two rows, so top is 24 + 40 + 8 = 72 and the height 72 + 220 + 52
    // = 344.
    const double legendRows = std::ceil(static_cast<double>(series.size()) / 4.0);
    const double top = TOP + 20 * legendRows + 8;
    const double height = top + 220 + BOTTOM;
    const double bottom = height - BOTTOM;
    double max = maxValue;
    // A maxValue above zero is taken as the scale without rounding. Otherwise the largest value
    // decides; the gaps, being negative, cannot raise it.
    if (max <= 0) {
        for (const CChartSeries& one : series) {
            for (double value : one.values)
                max = std::max(max, value);
        }
        max = NiceMax(max);
    }
    std::string svg = Open(label, height);
    for (std::size_t i = 0; i < series.size(); ++i) {
        const double x = LEFT + static_cast<double>(i % 4) * 150;
        const double y = TOP + 20 * std::floor(static_cast<double>(i) / 4);
        svg += Line(x, y, x + 28, y, COLOURS[i % STYLES], 2, DASHES[i % STYLES]) + Marker(i, x + 14, y);
        svg += Text(x + 34, y + 4, series[i].name);
    }
    svg += ValueAxis(top, bottom, max, unit);
    const double left = LEFT;
    const double right = WIDTH - RIGHT;
    const std::size_t count = slots.size();
    // Each slot's point sits in the middle of its time.
    auto xOf = [&](std::size_t slot) {
        return left + (right - left) * (static_cast<double>(slot) + 0.5) / static_cast<double>(std::max<std::size_t>(count, 1));
    };
    // A value above a given maxValue is drawn at the top edge and not outside the plot.
    auto yOf = [&](double value) { return bottom - (bottom - top) * std::min(value, max) / max; };
    // The last slot's length is added because slots holds the starts; without it the labels would
    // end one slot early.
    if (count > 0)
        svg += TimeAxis(slots.front(), slots.back() + slotMs, bottom, left, right);
    std::vector<std::pair<double, std::pair<double, std::string>>> ends;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const CChartSeries& one = series[i];
        std::string points;
        // Ends the current run of points and starts a new one. A blank in points means at least
        // two of them; a lone point between gaps gets no line and shows by its marker.
        auto flush = [&] {
            if (points.find(' ') != std::string::npos)
                svg += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + COLOURS[i % STYLES] +
                       "\" stroke-width=\"2\"" +
                       (DASHES[i % STYLES][0] ? std::string(" stroke-dasharray=\"") + DASHES[i % STYLES] + "\"" : "") +
                       "/>";
            points.clear();
        };
        // Collected apart and appended after the lines, so that a marker is not crossed by its own
        // series' line.
        std::string markers;
        // Real points lie at LEFT or further right, so -1 means that the series had no value, and
        // then it gets no name at the end.
        double lastX = -1;
        double lastY = 0;
        // Values beyond the slots are left out, and a series shorter than the slots just ends
        // early.
        for (std::size_t slot = 0; slot < one.values.size() && slot < count; ++slot) {
            if (one.values[slot] < 0) {
                // A gap must close the run here, or the line would join the points on both sides
                // of it as if something had been measured between them.
                flush();
                continue;
            }
            const double x = xOf(slot);
            const double y = yOf(one.values[slot]);
            points += (points.empty() ? "" : " ") + Num(x) + "," + Num(y);
            markers += Marker(i, x, y);
            lastX = x;
            lastY = y;
        }
        flush();
        svg += markers;
        if (lastX >= 0)
            ends.push_back({lastY, {lastX, one.name}});
    }
    svg += EndLabels(ends, 10);
    return svg + "</svg>";
}

// The bars are drawn in the order given and not sorted here, so the caller must bring them largest
// first for the share line to have its usual shape. The counts use the left scale and the shares
// the right one, both over the same height.
std::string ParetoChart(const std::string& label, const std::vector<CParetoBar>& bars)
{
    const double height = 340;
    const double top = TOP + 20;
    // The 80 units under the plot hold the slanted names and the line that explains the chart.
    const double bottom = height - 80;
    double total = 0;
    double max = 0;
    for (const CParetoBar& bar : bars) {
        total += bar.count;
        max = std::max(max, bar.count);
    }
    max = NiceMax(max);
    std::string svg = Open(label, height);
    const double left = LEFT;
    const double right = WIDTH - 64;
    svg += ValueAxis(top, bottom, max, "failures", left, right);
    // The running share's scale at the right.
    for (int share = 0; share <= 100; share += 25) {
        const double y = bottom - (bottom - top) * share / 100.0;
        svg += Text(right + 6, y + 4, std::to_string(share) + " %", "start", 11);
    }
    svg += Line(left, bottom, right, bottom, TEXT);
    // An empty list counts as one bar here, so the division holds and the chart shows its axes
    // alone.
    const double slot = (right - left) / static_cast<double>(std::max<std::size_t>(bars.size(), 1));
    // A bar takes 60 % of its slot and at most 80 units: three bars have slots of 197.3 and are
    // cut to 80, while ten have slots of 59.2 and get 35.5.
    const double barWidth = std::min(slot * 0.6, 80.0);
    double running = 0;
    std::string line;
    std::string shares;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double middle = left + slot * (static_cast<double>(i) + 0.5);
        const double barTop = bottom - (bottom - top) * bars[i].count / max;
        svg += "<rect x=\"" + Num(middle - barWidth / 2) + "\" y=\"" + Num(barTop) + "\" width=\"" + Num(barWidth) +
               "\" height=\"" + Num(bottom - barTop) + "\" fill=\"" + COLOURS[0] + "\"/>";
        // The count at the bar's foot in white (8.6:1 on the bar's blue), above a bar too short to hold it.
        if (bottom - barTop >= 22) {
            svg += "<text x=\"" + Num(middle) + "\" y=\"" + Num(bottom - 8) +
                   "\" text-anchor=\"middle\" font-size=\"13\" font-weight=\"bold\" fill=\"#fff\">" +
                   Num(bars[i].count) + "</text>";
        } else {
            svg += Text(middle, barTop - 6, Num(bars[i].count), "middle", 12, " font-weight=\"bold\"");
        }
        // The name ends under the middle of its bar and is turned around that same point, so it
        // runs from the lower left up to the bar.
        svg += Text(middle, bottom + 16, bars[i].name, "end", 11,
                    " transform=\"rotate(-30 " + Num(middle) + " " + Num(bottom + 16) + ")\"");
        running += bars[i].count;
        // Counts of 6, 3 and 1 give shares of 60, 90 and 100 %. When the counts add up to zero the
        // share stays 0 and nothing is divided.
        const double share = total > 0 ? 100.0 * running / total : 0;
        const double y = bottom - (bottom - top) * share / 100.0;
        line += (line.empty() ? "" : " ") + Num(middle) + "," + Num(y);
        // On a white ground, since the point sits over its bar.
        const std::string shareText = Num(share) + " %";
        // SVG text has no width known here, so it is estimated at 6.5 units a character at size
        // 11, plus 4: "60 %" gets a ground 30 wide. A larger font needs a larger factor.
        const double textWidth = 6.5 * static_cast<double>(shareText.size()) + 4;
        shares += Marker(1, middle, y) + "<rect x=\"" + Num(middle + 6) + "\" y=\"" + Num(y - 21) + "\" width=\"" +
                  Num(textWidth) + "\" height=\"15\" fill=\"#fff\"/>" +
                  Text(middle + 8, y - 10, shareText, "start", 11);
    }
    if (!line.empty())
        svg += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"" + COLOURS[1] +
               "\" stroke-width=\"2\" stroke-dasharray=\"" + DASHES[1] + "\"/>";
    // Appended after the dashed line, so that the white grounds cover the line and the shares stay
    // readable.
    svg += shares;
    svg += Text(left, height - 10, "Bars: failures of each step. Dashed line with squares: share of all failures so far.",
                "start", 11);
    return svg + "</svg>";
}

// The rows hold milliseconds and the axis shows seconds, so max is divided by 1000 before it is
// rounded and xOf takes milliseconds. A largest value of 42500 ms gives an axis up to 50 s. The
// quartiles come from the caller and are drawn as they are; each row must have min, q1, median, q3
// and max in rising order.
std::string BoxPlotChart(const std::string& label, const std::vector<CBoxRow>& rows)
{
    const double rowHeight = 40;
    const double top = TOP + 8;
    // The drawing grows by 40 units for each row, so the rows keep their height however many there
    // are.
    const double height = top + rowHeight * static_cast<double>(rows.size()) + BOTTOM;
    const double bottom = height - BOTTOM;
    const double left = 120;
    const double right = WIDTH - 170;
    double max = 0;
    for (const CBoxRow& row : rows)
        max = std::max(max, row.max);
    max = NiceMax(max / 1000.0);
    std::string svg = Open(label, height);
    const double step = NiceStep(max);
    auto xOf = [&](double ms) { return left + (right - left) * (ms / 1000.0) / max; };
    for (double value = 0; value <= max + step / 1000; value += step) {
        const double x = left + (right - left) * value / max;
        svg += Line(x, top, x, bottom, GRID);
        svg += Text(x, bottom + 18, Num(value), "middle", 11);
    }
    svg += Text((left + right) / 2, bottom + 38, "seconds per unit", "middle", 11);
    svg += Line(left, bottom, right, bottom, TEXT);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CBoxRow& row = rows[i];
        const double middle = top + rowHeight * (static_cast<double>(i) + 0.5);
        svg += Text(left - 8, middle + 4, row.name, "end", 12, " font-weight=\"bold\"");
        svg += Line(xOf(row.min), middle, xOf(row.q1), middle, TEXT, 1.5);
        svg += Line(xOf(row.q3), middle, xOf(row.max), middle, TEXT, 1.5);
        svg += Line(xOf(row.min), middle - 8, xOf(row.min), middle + 8, TEXT, 1.5);
        svg += Line(xOf(row.max), middle - 8, xOf(row.max), middle + 8, TEXT, 1.5);
        // When q1 and q3 fall together the box is still 1 unit wide and stays visible. It comes
        // after the whiskers and before the median line, which would otherwise lie under its fill.
        svg += "<rect x=\"" + Num(xOf(row.q1)) + "\" y=\"" + Num(middle - 12) + "\" width=\"" +
               Num(std::max(1.0, xOf(row.q3) - xOf(row.q1))) + "\" height=\"24\" fill=\"#dbe6f3\" stroke=\"" +
               COLOURS[0] + "\" stroke-width=\"1.5\"/>";
        svg += Line(xOf(row.median), middle - 12, xOf(row.median), middle + 12, COLOURS[1], 3);
        svg += Text(right + 12, middle + 4, "median " + Num(row.median / 1000.0) + " s, " + std::to_string(row.count) +
                                              (row.count == 1 ? " unit" : " units"));
    }
    return svg + "</svg>";
}

// The points must be in time order with handed not falling, since the first and the last of them
// set the scales. When hasEnd is false, end is not used.
std::string BlockUseChart(const std::string& label, const std::vector<CUsePoint>& use, double blockSize, bool hasEnd,
                          ReportTimeMs end)
{
    const double height = 320;
    const double top = TOP + 20;
    const double bottom = height - BOTTOM;
    const double left = LEFT + 16;
    const double right = WIDTH - RIGHT;
    std::string svg = Open(label, height);
    if (use.empty())
        return svg + Text(WIDTH / 2, height / 2, "No address was taken in the range.", "middle") + "</svg>";
    double max = std::max(blockSize, use.back().handed);
    max = NiceMax(max);
    const ReportTimeMs from = use.front().time;
    // With a known end the axis runs up to it, which leaves room for the projection; otherwise it
    // stops at the last point. At least 1 ms is kept between from and to, so that a single point
    // does not divide by zero.
    const ReportTimeMs to = std::max(hasEnd ? end : use.back().time, from + 1);
    auto xOf = [&](ReportTimeMs time) {
        return left + (right - left) * static_cast<double>(time - from) / static_cast<double>(to - from);
    };
    auto yOf = [&](double value) { return bottom - (bottom - top) * value / max; };
    svg += ValueAxis(top, bottom, max, "addresses", left, right);
    svg += TimeAxis(from, to, bottom, left, right);
    if (blockSize > 0) {
        svg += Line(left, yOf(blockSize), right, yOf(blockSize), COLOURS[5], 1.5, DASHES[2]);
        svg += Text(left + 4, yOf(blockSize) - 6, "block: " + Num(blockSize) + " addresses", "start", 11);
    }
    std::string points;
    for (const CUsePoint& point : use)
        points += (points.empty() ? "" : " ") + Num(xOf(point.time)) + "," + Num(yOf(point.handed));
    // One point makes no line and is shown by the marker below.
    if (use.size() > 1)
        svg += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + COLOURS[0] + "\" stroke-width=\"2.5\"/>";
    const double lastX = xOf(use.back().time);
    const double lastY = yOf(use.back().handed);
    svg += Marker(0, lastX, lastY);
    svg += Text(lastX + 8, lastY + 16, "handed " + Num(use.back().handed));
    if (hasEnd) {
        // Goes straight from the last point to where the block's size is reached; the rate behind
        // it is worked out by the caller, who passes just the end.
        svg += Line(lastX, lastY, xOf(end), yOf(blockSize), COLOURS[1], 2, DASHES[1]);
        svg += Marker(3, xOf(end), yOf(blockSize));
        // Anchored at its end, so the text runs left from the plot's right edge and not out of the
        // drawing.
        svg += Text(xOf(end), yOf(blockSize) - 12, "runs out " + ReportDateText(end), "end", 12,
                    " font-weight=\"bold\"");
    }
    svg += Text(left, height - 6,
                hasEnd ? "Solid line: addresses handed. Dashed line: at the recent rate, to the block's end."
                       : "Solid line: addresses handed.",
                "start", 11);
    return svg + "</svg>";
}
