#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "production/report/ReportFigures.h"

// The report as the terminal shows it.
std::string ReportText(const CReportFigures& figures);

// The same figures as one JSON object (the keys in the order of the text).
nlohmann::ordered_json ReportJson(const CReportFigures& figures);

// A number with a fixed count of decimals ("97.5").
std::string FixedText(double value, int decimals);

// A duration in ms as seconds with one decimal ("61.0 s").
std::string SecondsText(double ms);

// What was passed over or not understood, one sentence each; empty when nothing was.
std::vector<std::string> ReportNotes(const CReportFigures& figures);

// "00:1A:7D:10:00:00 to 00:1A:7D:10:FF:FF: 42 handed, 65494 left", or what the records alone tell.
std::string BlockText(const CBlockFigures& block);
// When the block runs out, or why that cannot be said.
std::string BlockEndText(const CBlockFigures& block);
