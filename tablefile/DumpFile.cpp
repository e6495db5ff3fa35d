#include "tablefile/DumpFile.h"

#include "operator/COperator.h"
#include "tablefile/HexText.h"
#include "tablefile/WholeFileWrite.h"

namespace {

const char* const DUMP_HEADER = "\r\n;;;      0  1  2  3  4  5  6  7     8  9  A  B  C  D  E  F\r\n";
// The ';' stops ReadTableStream before the CR, which is not among the characters it skips.
const char* const ROW_END = "    ;\r\n";
constexpr int ROW_BYTES = 16;
constexpr int ROW_LINE_BYTES = 67;
constexpr int HEADER_LINES_BYTES = 62;

// The heading comes after the row, so row 0100 stands above it. With 512 bytes only that row gets
// one; with 1024 bytes rows 0100, 0200 and 0300 do.
bool HeaderFollowsRow(int offset, int size)
{
    return offset == 256 || (offset != 0 && offset % 256 == 0 && size > 512);
}

void AppendRow(std::string& listing, const std::uint8_t* row, int offset)
{
    AppendHexAddress(listing, offset);
    listing += "    ";
    for (int i = 0; i < ROW_BYTES; ++i) {
        AppendHexByte(listing, row[i]);
        listing += ' ';
        if (i == 7)
            listing += "    ";
    }
    listing += ROW_END;
}

} // namespace

std::string FormatDumpListing(const std::uint8_t* bytes, int size)
{
    std::string listing;
    const int rows = size / ROW_BYTES;
    listing.reserve(static_cast<std::size_t>(HEADER_LINES_BYTES) * (rows / 16 + 2) +
                    static_cast<std::size_t>(ROW_LINE_BYTES) * rows);
    listing += DUMP_HEADER;
    for (int offset = 0; offset < size; offset += ROW_BYTES) {
        AppendRow(listing, bytes + offset, offset);
        if (HeaderFollowsRow(offset, size))
            listing += DUMP_HEADER;
    }
    return listing;
}

bool WriteDumpFile(const std::string& path, const std::uint8_t* bytes, int size, COperator& op)
{
    // Every row shows sixteen bytes; anything else would read past the bytes.
    if (size < 0 || size % ROW_BYTES != 0 || (bytes == nullptr && size > 0)) {
        op.Warning("The dump size must be a multiple of 16 bytes!\nNothing was saved.");
        return false;
    }
    const std::string listing = FormatDumpListing(bytes, size);
    const WholeFileWriteResult result = WriteWholeFile(path, listing.data(), listing.size());
    switch (result.outcome) {
    case WholeFileWriteOutcome::Written:
        op.Warning(path + " is saved successfully!");
        return true;
    case WholeFileWriteOutcome::OpenFailed:
        // The box's first line is the fixed message operators and scripts look for; the cause goes below it.
        op.Warning("open file fail\n" + result.reason);
        return false;
    case WholeFileWriteOutcome::Unchanged:
        op.Warning("Writing " + path + " failed (" + result.reason + ")!\nThe dump was not saved; " + path +
                   (result.existed ? " is unchanged." : " was not created."));
        return false;
    case WholeFileWriteOutcome::Incomplete:
        break;
    }
    op.Warning("Writing " + path + " failed (" + result.reason + ")!\nThe dump was not saved; " + path +
               " is now incomplete.");
    return false;
}
