#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/CSimChip.h"
#include "tests/cli/CCliProcess.h"
#include "tests/tablefile/CTempFolder.h"

// Upper-case hex of the bytes, no separators.
std::string HexOf(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> BytesOf(const std::string& hex);

// A simulated chip in the test process, whose port the tool is given with
// --port, and a folder for table files, dumps and traces.
class CCliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CSimChip& Chip() { return *m_chip; }
    const std::string& Port() const { return m_chip->SlavePath(); }
    CTempFolder& Folder() { return m_folder; }

    // Runs the tool on the chip's port: "--port PATH" goes ahead of the arguments.
    CCliResult RunOnChip(const std::vector<std::string>& arguments, const CCliStreams& streams = {});
    // Every command the chip received, each as hex.
    std::vector<std::string> CommandsHex() const;

private:
    std::unique_ptr<CSimChip> m_chip;
    CTempFolder m_folder;
};
