#include "cli/ProgressLine.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int BAR_CELLS = 20;
constexpr int BAR_CELLS_MIN = 5;
constexpr int BAR_CELLS_MAX = 50;
constexpr int WORK_WIDTH = 14;
// Below this the rate says more about start-up than about the line.
constexpr double RATE_MIN_SECONDS = 0.05;

std::string Bar(long long done, long long total, int cells)
{
    const int filled = total > 0 ? static_cast<int>(done * cells / total) : cells;
    std::string bar = "[";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(cells - filled), ' ');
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

std::string ProgressLine(const std::string& work, long long done, long long total, double seconds, bool bytes,
                         int columns)
{
    if (done < 0)
        done = 0;
    if (total > 0 && done > total)
        done = total;
    char head[64];
    std::snprintf(head, sizeof head, "%-*s ", WORK_WIDTH, work.c_str());

    // The fields after the bar, each of a fixed width, so that a line fully covers the one before.
    std::vector<std::string> tail;
    if (!bytes) {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        char text[16];
        std::snprintf(text, sizeof text, " %3d%%", percent);
        tail.push_back(text);
    } else {
        const int digits = static_cast<int>(std::to_string(total).size());
        char count[64];
        std::snprintf(count, sizeof count, " %*lld/%lld B", digits, done, total);
        tail.push_back(count);
        const bool measured = done > 0 && seconds > 0 && (seconds >= RATE_MIN_SECONDS || done >= total);
        const double rate = measured ? static_cast<double>(done) / seconds : -1.0;
        double left = -1.0;
        if (done >= total)
            left = 0.0;
        else if (measured)
            left = static_cast<double>(total - done) / rate;
        tail.push_back("  " + Rate(rate));
        tail.push_back("  " + TimeLeft(left));
    }
    const auto joined = [&](const std::string& start, int cells, std::size_t fields) {
        std::string line = start + Bar(done, total, cells);
        for (std::size_t i = 0; i < fields && i < tail.size(); ++i)
            line += tail[i];
        return line;
    };
    if (columns <= 0)
        return joined(head, BAR_CELLS, tail.size());

    // The last column stays free: a line that reaches it wraps on many terminals.
    const std::size_t room = static_cast<std::size_t>(columns > 1 ? columns - 1 : 1);
    std::string line = joined(head, BAR_CELLS, tail.size());
    if (line.size() <= room) {
        // A wider terminal gets a longer bar.
        const int cells = BAR_CELLS + static_cast<int>(room - line.size());
        return joined(head, cells < BAR_CELLS_MAX ? cells : BAR_CELLS_MAX, tail.size());
    }
    // Narrower: the bar shrinks first, then the time left, the rate and the
    // count go, then the work's name loses its padding; what still does not fit is cut.
    for (std::size_t fields = tail.size() + 1; fields-- > 0;) {
        for (const std::string& start : {std::string(head), work + " "}) {
            const std::size_t fixed = joined(start, 0, fields).size();
            if (fixed + BAR_CELLS_MIN <= room) {
                const int cells = static_cast<int>(room - fixed);
                return joined(start, cells < BAR_CELLS ? cells : BAR_CELLS, fields);
            }
        }
    }
    return line.substr(0, room);
}
