/*
 * Checks a command's texts and returns the reason for the first one that fails. CheckFieldTexts
 * chooses by command: reads and writes go through CheckRange, which hands each hex field to
 * CheckHexText, and a name is checked for length alone. Other commands pass without a check.
 */
#include "cli/FieldChecks.h"

#include "cli/CCliOptions.h"
#include "procedures/FieldProcedures.h"
#include "tablefile/HexText.h"

namespace {

std::string CheckHexText(const char* what, const std::string& text, int limit)
{
    // Length comes before digits, so a text that fails both is refused for its length. An empty
    // text passes both.
    if (text.size() > static_cast<std::size_t>(limit))
        return std::string(what) + " takes at most " + std::to_string(limit) + " characters: \"" + text + "\"";
    for (char c : text) {
        if (HexDigitValue(c) < 0)
            return std::string(what) + " takes hexadecimal digits only: \"" + text + "\"";
    }
    return {};
}

std::string CheckRange(const CCliOptions& options, bool withData)
{
    std::string reason = CheckHexText("ADDR", options.address, HEX_ADDRESS_CHARS);
    // Each further check runs only while reason is empty, so a bad address is reported ahead of a
    // bad length or bad data.
    if (reason.empty())
        reason = CheckHexText("LEN", options.length, HEX_LENGTH_CHARS);
    if (reason.empty() && withData)
        reason = CheckHexText("DATA", options.data, HEX_DATA_CHARS);
    return reason;
}

} // namespace

std::string CheckFieldTexts(const CCliOptions& options)
{
    switch (options.command) {
    case CliCommand::ReadEeprom:
    case CliCommand::ReadMemory:
        return CheckRange(options, false);
    case CliCommand::WriteEeprom:
    case CliCommand::WriteMemory:
        return CheckRange(options, true);
    case CliCommand::ChangeName:
        // Bytes, as the name is written one byte a character.
        if (options.name.size() > static_cast<std::size_t>(DEVICE_NAME_SIZE))
            return "NAME takes at most " + std::to_string(DEVICE_NAME_SIZE) + " characters: \"" + options.name + "\"";
        return {};
    default:
        return {};
    }
}
