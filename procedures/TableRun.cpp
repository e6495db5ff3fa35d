/*
 * Turns table text into write runs: ForEachTableRun keeps the position and one reused CTableRun,
 * and NextTableRun refills that run and moves the position on.
 */
#include "procedures/TableRun.h"

#include "tablefile/HexText.h"

namespace {

// Gathers the run that starts at the even character index k; returns the index behind it.
int NextTableRun(const char* table, int k, int n, CTableRun& run)
{
    run.address = static_cast<std::uint16_t>(k / 2);
    run.size = 0;
    while (k < n) {
        if (table[k] == '*') {
            k += 2;
            break;
        }
        // Reading k + 1 stays within the text because n is even and k moves in twos.
        const char pair[3] = {table[k], table[k + 1], '\0'};
        std::uint8_t packed[2] = {0, 0};
        HexToBytes(pair, packed);
        run.bytes[run.size++] = packed[0];
        k += 2;
        if (run.size == TABLE_WRITE_RUN_LIMIT)
            break;
    }
    return k;
}

} // namespace

bool ForEachTableRun(const char* table, int n, const std::function<bool(const CTableRun& run, int end)>& visit)
{
    CTableRun run;
    int k = 0;
    while (k < n) {
        k = NextTableRun(table, k, n, run);
        // Leading or repeated "*" pairs give runs of size 0, which are passed over: "**\*\*41"
        // calls visit once, with address 2.
        if (run.size > 0 && !visit(run, k))
            return false;
    }
    return true;
}
