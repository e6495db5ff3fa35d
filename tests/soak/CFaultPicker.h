#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "sim/SimFault.h"

using SoakRandom = std::mt19937_64;

// Picks the faults the simulated chip plays. Most cost the tool nothing but a
// quick failure or a detour; those that make a command wait out its time-out
// (silence, a wrong echo, an answer past the time-out, garbage that swallows
// the answer) are kept rare, so that a run of hundreds of operations stays short.
class CFaultPicker {
public:
    // With bQuick, no fault that costs a time-out is ever picked.
    CFaultPicker(SoakRandom& random, bool bQuick);

    // A fault for the command with this index among an operation's commands.
    // readBytes is the data the command reads (0 for others), for ShortData.
    SimFault Pick(int commandIndex, int readBytes);

    // True when the fault makes its command wait for the time-out.
    static bool CostsTimeout(const SimFault& fault);

    // True for garbage that is a whole answer to some other command.
    static bool IsStrayAnswer(const SimFault& fault);

    static std::string Name(const SimFault& fault);

    static constexpr int KIND_COUNT = 10;
    static int KindIndex(SimFault::Kind kind) { return static_cast<int>(kind); }
    static const char* KindName(int index);

private:
    int Uniform(int low, int high);
    SimFault Make(SimFault::Kind kind, int commandIndex, int readBytes);
    void AddGarbage(SimFault& fault);

    SoakRandom& m_random;
    bool m_bQuick;
};
