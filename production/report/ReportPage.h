#pragma once

#include <string>
#include <vector>

#include "production/report/ReportFigures.h"

// What the page says about how it was made.
struct CReportPageInfo {
    std::vector<std::string> sources;
    ReportTimeMs madeAt = 0;
    CReportFilter filter;
};

// The report as one self-contained HTML page: the figures, then the charts
// drawn as inline SVG, each with its numbers in a table beside it. No script,
// nothing fetched; it reads at a phone's width and prints on paper.
std::string ReportPage(const CReportFigures& figures, const CReportPageInfo& info);

// A source as the page may show it: a database URI without its password.
std::string ShownSource(const std::string& source);
