#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "procedures/CProcedureContext.h"
#include "sim/CSimChip.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CChipTest.h"

using Bytes = std::vector<std::uint8_t>;

// A simulated chip on a fresh pseudo-terminal for every test, and a context
// whose messages and progress are captured.
class CProcedureTest : public CChipTest {
protected:
    CProcedureContext Context();
    // A context whose port cannot be opened.
    CProcedureContext ContextWithoutPort();

    // Every message as "kind|caption|text", for readable comparisons.
    std::vector<std::string> Messages() const;
    // The last message, or "" when none was shown.
    std::string LastMessage() const;
    // The same, each text cut at its first line feed: a failure's own first line, without why.
    std::vector<std::string> Headlines() const;

    CCapturedOperator m_op;
    CCapturedProgress m_progress;
};

// A fault on one command, for tables of failure cases.
struct CFaultCase {
    const char* name;
    SimFault::Kind kind;
    int commandIndex;
    int dataBytes = 0; // how many data bytes a short answer carries
};
inline void PrintTo(const CFaultCase& c, std::ostream* os) { *os << c.name; }

SimFault FaultOf(const CFaultCase& c);

// The text of a failure's box: its first line, then why.
std::string WithCause(const std::string& firstLine, const std::string& why);
// Why a command the simulated chip refused with its usual status 0x01 failed.
extern const char* const REFUSED_UNKNOWN;

std::string Describe(MessageKind kind, const std::string& caption, const std::string& text);
std::string PlainBox(const std::string& text, const std::string& caption = {});
std::string WarningBox(const std::string& text);
std::string ErrorBox(const std::string& text);
std::string QuestionBox(const std::string& text, const std::string& caption);

// Commands as the chip receives them, without the H4 indicator.
Bytes ReadCommand(std::uint8_t ocf, std::uint16_t address, std::uint8_t n);
Bytes WriteCommand(std::uint8_t ocf, std::uint16_t address, const Bytes& data);
Bytes BareCommand(std::uint8_t ocf, const Bytes& parameters = {});

// A recognisable EEPROM image: no two neighbouring bytes alike, no 0xFF.
Bytes PatternImage(std::size_t n);
// The bytes as table text, two upper-case digits each.
std::string TableOf(const Bytes& bytes);
