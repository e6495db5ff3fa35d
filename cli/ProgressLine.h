#pragma once

#include <string>

// One drawing of the terminal's progress bar: the work's name, the bar, the
// bytes done of all, the rate and the time left, in fixed-width fields so a
// shorter drawing fully covers the one before. With bytes false (a restore,
// whose steps are no bytes) only the bar and the percentage are shown.
// seconds: the time since the work began.
std::string ProgressLine(const std::string& work, long long done, long long total, double seconds, bool bytes);
