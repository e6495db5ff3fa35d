#include "procedures/DumpEeprom.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "operator/COperator.h"
#include "procedures/FailureMessage.h"
#include "procedures/ReadEepromBlock.h"
#include "tablefile/DumpFile.h"

namespace {
constexpr std::size_t TXT_SEARCH_SPAN = 5; // ".txt" plus one character, so "name.txt1" is kept
}

std::string DumpPathWithTxt(const std::string& path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // For "name.txt1" (9 characters) the search starts at 4 and finds ".txt" there, so the path
    // stays; "name.txt12" starts at 5, misses it and gains a second ".txt".
    const std::size_t from = lower.size() > TXT_SEARCH_SPAN ? lower.size() - TXT_SEARCH_SPAN : 0;
    if (lower.find(".txt", from) != std::string::npos)
        return path;
    return path + ".txt";
}

ProcedureResult DumpEeprom(const CProcedureContext& ctx, const std::string& path, int sizeIndex)
{
    return DumpEepromToFile(ctx, DumpPathWithTxt(path), sizeIndex);
}

ProcedureResult DumpEepromToFile(const CProcedureContext& ctx, const std::string& path, int sizeIndex)
{
    if (!IsEepromSizeIndex(sizeIndex))
        return ProcedureResult::Refused;
    const int size = EepromSizeBytes(sizeIndex);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    CCommandFailure failure;
    if (!ReadEepromBlock(ctx, bytes.data(), size, &failure)) {
        // Stopped on request: no file, and no failure to tell.
        if (ctx.StopAsked())
            return ProcedureResult::Interrupted;
        TellFailure(ctx, MessageKind::Plain, "Dump eeprom fail!", failure);
        return ProcedureResult::Failed;
    }
    return WriteDumpFile(path, bytes.data(), size, ctx.op) ? ProcedureResult::Done : ProcedureResult::Failed;
}
