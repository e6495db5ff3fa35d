#pragma once

#include <string>

// One drawing of the terminal's progress bar: the work's name, the bar, the
// bytes done of all, the rate and the time left, in fixed-width fields so a
// shorter drawing fully covers the one before. With bytes false (a restore,
// whose steps are no bytes) only the bar and the percentage are shown.
// seconds: the time since the work began. columns: the terminal's width, which
// the line fits, leaving the last column free (a longer bar when there is room,
// fewer fields when there is not); 0 for the line of an 80-column terminal.
std::string ProgressLine(const std::string& work, long long done, long long total, double seconds, bool bytes,
                         int columns = 0);
