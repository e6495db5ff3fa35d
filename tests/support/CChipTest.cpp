/*
 * Runs a fresh simulated chip for each test: SetUp goes through StartChip, and a test may call it
 * again for a chip with other options.
 */
#include "tests/support/CChipTest.h"

#include "simport/CSimulatedPort.h"

void CChipTest::TearDown()
{
    m_chipPort.reset();
    if (m_chip)
        m_chip->Stop();
}

CSimChip::Options CChipTest::ChipOptions() const
{
    CSimChip::Options options;
    options.restoreDelayMs = RESTORE_DELAY_MS;
    return options;
}

void CChipTest::StartChip(CSimChip::Options options)
{
    // m_chipPort is made from the chip, so it goes first.
    m_chipPort.reset();
    m_chip.reset();
    m_chip = std::make_unique<CSimChip>(std::move(options));
    std::string error;
    ASSERT_TRUE(m_chip->Start(&error)) << error;
    m_chipPort = ServeAsPort(*m_chip);
}

SimFault SlowAnswers(int opcode, int gapMs)
{
    SimFault fault;
    fault.kind = SimFault::Kind::Late;
    fault.opcode = opcode;
    fault.times = -1;
    fault.gapMs = gapMs;
    return fault;
}
