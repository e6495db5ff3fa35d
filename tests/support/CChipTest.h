#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/CSerialPort.h"
#include "sim/CSimChip.h"

// A simulated chip started on a fresh pseudo-terminal for every test (on a
// line inside the process where the system has no pseudo-terminals), as the
// tests of every layer talk to it.
class CChipTest : public ::testing::Test {
protected:
    void SetUp() override { StartChip(ChipOptions()); }
    void TearDown() override;

    // The chip SetUp starts: restore steps answer after RESTORE_DELAY_MS
    // unless a test says otherwise.
    virtual CSimChip::Options ChipOptions() const;
    // Stops the running chip, if any, and starts one with these options.
    void StartChip(CSimChip::Options options);

    CSimChip& Chip() { return *m_chip; }
    const std::string& PortPath() const { return m_chip->SlavePath(); }

    static constexpr int RESTORE_DELAY_MS = 2;

    std::unique_ptr<CSimChip> m_chip;
    // An in-process chip's name as a port of the link's.
    std::unique_ptr<CInProcessPortName> m_chipPort;
};

// Every answer of the opcode held back gapMs, for as long as the fault stays.
SimFault SlowAnswers(int opcode, int gapMs);
