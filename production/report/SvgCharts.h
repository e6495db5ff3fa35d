#pragma once

#include <string>
#include <vector>

#include "production/report/ReportTime.h"

// The charts of the report's page, drawn as inline SVG. Each series has a
// colour, a line pattern and a marker shape of its own, and is named beside
// its line, so no chart needs its colours to be told apart.

// Text for HTML and SVG: & < > " escaped.
std::string EscapeMarkup(const std::string& text);

struct CChartSeries {
    std::string name;
    std::vector<double> values; // one per slot; a negative value is a gap
};

// Lines over time slots (units per hour of each station; yield in per cent
// when maxValue is given as 100).
std::string TimeLineChart(const std::string& label, const std::vector<ReportTimeMs>& slots, ReportTimeMs slotMs,
                          const std::vector<CChartSeries>& series, const std::string& unit, double maxValue = 0);

struct CParetoBar {
    std::string name;
    double count = 0;
};

// Bars, largest first, with the running share in per cent as a line on a second scale.
std::string ParetoChart(const std::string& label, const std::vector<CParetoBar>& bars);

struct CBoxRow {
    std::string name;
    double min = 0, q1 = 0, median = 0, q3 = 0, max = 0;
    std::size_t count = 0;
};

// One box and whiskers per row, in seconds.
std::string BoxPlotChart(const std::string& label, const std::vector<CBoxRow>& rows);

struct CUsePoint {
    ReportTimeMs time = 0;
    double handed = 0;
};

// Addresses handed over time, with the projection to the block's end when known.
std::string BlockUseChart(const std::string& label, const std::vector<CUsePoint>& use, double blockSize,
                          bool hasEnd, ReportTimeMs end);
