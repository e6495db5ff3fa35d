/*
 * Formats one progress line: the work's name, a bar, then either a percentage or the bytes, rate
 * and time left. ProgressLine clamps the amount done before anything else uses it. A negative rate
 * or time means not known, and Rate and TimeLeft print dashes for it at their usual width.
 */
#include "cli/ProgressLine.h"

#include <cstdio>

namespace {

constexpr int BAR_CELLS = 20;
constexpr int WORK_WIDTH = 14;
// Below this the rate says more about start-up than about the line.
constexpr double RATE_MIN_SECONDS = 0.05;

std::string Bar(long long done, long long total)
{
    // Rounds down: 50 of 200 fills 5 of the 20 cells. Done must lie within 0 and total, or one of
    // the cell counts below would go negative and turn into a huge size.
    const int cells = total > 0 ? static_cast<int>(done * BAR_CELLS / total) : BAR_CELLS;
    std::string bar = "[";
    bar.append(static_cast<std::size_t>(cells), '#');
    bar.append(static_cast<std::size_t>(BAR_CELLS - cells), ' ');
    return bar + "]";
}

std::string Rate(double bytesPerSecond)
{
    char text[32];
    if (bytesPerSecond < 0)
        std::snprintf(text, sizeof text, "%12s", "-- KB/s");
    else
        std::snprintf(text, sizeof text, "%7.1f KB/s", bytesPerSecond / 1024.0);
    return text;
}

std::string TimeLeft(double seconds)
{
    char text[32];
    if (seconds < 0) {
        std::snprintf(text, sizeof text, "%5s left", "--:--");
    } else {
        // Rounds to the nearest second: 89.6 becomes 90 and shows as 1:30. From 100 minutes on,
        // whole hours are shown, so 6000 seconds give 1h.
        const long long whole = static_cast<long long>(seconds + 0.5);
        // A stalled line can promise hours; the field keeps its width.
        if (whole < 100 * 60)
            std::snprintf(text, sizeof text, "%2lld:%02lld left", whole / 60, whole % 60);
        else
            std::snprintf(text, sizeof text, "%4lldh left", whole / 3600 < 9999 ? whole / 3600 : 9999);
    }
    return text;
}

} // namespace

std::string ProgressLine(const std::string& work, long long done, long long total, double seconds, bool bytes)
{
    if (done < 0)
        done = 0;
    if (total > 0 && done > total)
        done = total;
    char head[64];
    std::snprintf(head, sizeof head, "%-*s ", WORK_WIDTH, work.c_str());
    std::string line = head + Bar(done, total);

    if (!bytes) {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        char tail[16];
        std::snprintf(tail, sizeof tail, " %3d%%", percent);
        return line + tail;
    }

    // Padding done to the digits of total keeps the width steady as the count grows.
    const int digits = static_cast<int>(std::to_string(total).size());
    char count[64];
    std::snprintf(count, sizeof count, " %*lld/%lld B", digits, done, total);
    line += count;

    // Finished work gets a rate however short it was: 2048 bytes in 0.01 seconds show as 200.0
    // KB/s.
    const bool measured = done > 0 && seconds > 0 && (seconds >= RATE_MIN_SECONDS || done >= total);
    const double rate = measured ? static_cast<double>(done) / seconds : -1.0;
    double left = -1.0;
    if (done >= total)
        left = 0.0;
    else if (measured)
        left = static_cast<double>(total - done) / rate;
    return line + "  " + Rate(rate) + "  " + TimeLeft(left);
}
