/*
 * Joins a simulated chip to runs of the tool: RunOnChip puts the chip's port ahead of a command's
 * words and hands them to RunCli, and CommandsHex then reads back what the chip recorded, in the
 * notation HexOf writes and BytesOf reads.
 */
#include "tests/cli/CCliTest.h"

#include <cstdio>

std::string HexOf(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

std::vector<std::uint8_t> BytesOf(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    // Two characters make a byte, and a lone last one is dropped: "0A1" gives 0A.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

CSimChip::Options CCliTest::ChipOptions() const
{
    CSimChip::Options options = CChipTest::ChipOptions();
    options.restoreDelayMs = 0;
    return options;
}

CCliResult CCliTest::RunOnChip(const std::vector<std::string>& arguments, const CCliStreams& streams)
{
    std::vector<std::string> words = {"--port", Port()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunCli(words, streams);
}

std::vector<std::string> CCliTest::CommandsHex() const
{
    std::vector<std::string> commands;
    for (const auto& command : m_chip->Commands())
        commands.push_back(HexOf(command));
    return commands;
}
