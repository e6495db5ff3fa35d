#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cli/CCliProcess.h"
#include "tests/support/CChipTest.h"
#include "tests/support/CTempFolder.h"

// Upper-case hex of the bytes, no separators.
std::string HexOf(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> BytesOf(const std::string& hex);

// A simulated chip in the test process, whose port the tool is given with
// --port, and a folder for table files, dumps and traces.
class CCliTest : public CChipTest {
protected:
    CSimChip::Options ChipOptions() const override;

    const std::string& Port() const { return PortPath(); }
    CTempFolder& Folder() { return m_folder; }

    // Runs the tool on the chip's port: "--port PATH" goes ahead of the arguments.
    CCliResult RunOnChip(const std::vector<std::string>& arguments, const CCliStreams& streams = {});
    // Every command the chip received, each as hex.
    std::vector<std::string> CommandsHex() const;

private:
    CTempFolder m_folder;
};
