// The bar's line: the work, the bytes, the rate and the time left.
#include <gtest/gtest.h>

#include "cli/ProgressLine.h"

namespace {

struct LineCase {
    const char* work;
    long long done;
    long long total;
    double seconds;
    bool bytes;
    const char* expected;
};

TEST(ProgressLine, ShowsTheWorkTheBytesTheRateAndTheTimeLeft)
{
    const LineCase cases[] = {
        // Nothing measured yet: no rate, no estimate.
        {"dump 64K", 0, 65536, 0.0, true, "dump 64K       [                    ]     0/65536 B       -- KB/s  --:-- left"},
        // Half of 64 KB in 2 s: 16 KB/s, 2 s left.
        {"dump 64K", 32768, 65536, 2.0, true, "dump 64K       [##########          ] 32768/65536 B     16.0 KB/s   0:02 left"},
        // Minutes and seconds, rounded.
        {"write table", 1024, 4096, 30.0, true, "write table    [#####               ] 1024/4096 B      0.0 KB/s   1:30 left"},
        {"verify", 4096, 4096, 0.5, true, "verify         [####################] 4096/4096 B      8.0 KB/s   0:00 left"},
        // Beyond the end is shown as the end.
        {"verify", 5000, 4096, 0.5, true, "verify         [####################] 4096/4096 B      8.0 KB/s   0:00 left"},
        // The steps of a restore are no bytes.
        {"restore 1024", 2, 3, 9.0, false, "restore 1024   [#############       ]  66%"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(ProgressLine(c.work, c.done, c.total, c.seconds, c.bytes), c.expected) << c.work << " " << c.done;
}

TEST(ProgressLine, KeepsItsWidthAsItGoes)
{
    // A later line overwrites an earlier one in place, so it must never be shorter.
    const std::size_t first = ProgressLine("dump 64K", 0, 65536, 0.0, true).size();
    // From a stalled start (hours left) through a fast middle to the end.
    for (long long done : {1LL, 128LL, 4096LL, 65535LL, 65536LL})
        EXPECT_EQ(ProgressLine("dump 64K", done, 65536, 0.3 + done / 30000.0, true).size(), first) << done;
    EXPECT_EQ(ProgressLine("dump 64K", 60000, 65536, 0.01 + 0.05, true).size(), first);
}

} // namespace
