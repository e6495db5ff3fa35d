/*
 * Gives the procedure tests their contexts, message texts and expected command bytes. A test
 * passes Context() to a procedure, which then reaches this test's simulated chip through its
 * pseudo-terminal, and compares the captured messages with strings from the box helpers. Both
 * sides go through Describe, so a change of its format alters them together.
 */
#include "tests/procedures/CProcedureTest.h"

#include "tablefile/HexText.h"

CProcedureContext CProcedureTest::Context()
{
    return CProcedureContext{m_op, m_progress, CLinkSettings{LINK_UART, m_chip->SlavePath(), 115200}};
}

CProcedureContext CProcedureTest::ContextWithoutPort()
{
    return CProcedureContext{m_op, m_progress, CLinkSettings{LINK_UART, "/dev/talvik-no-such-port", 115200}};
}

std::vector<std::string> CProcedureTest::Messages() const
{
    std::vector<std::string> described;
    for (const auto& m : m_op.Messages())
        described.push_back(Describe(m.kind, m.caption, m.text));
    return described;
}

std::string CProcedureTest::LastMessage() const
{
    const auto messages = Messages();
    return messages.empty() ? std::string() : messages.back();
}

std::vector<std::string> CProcedureTest::Headlines() const
{
    std::vector<std::string> described;
    // Without a line feed find gives npos, and substr then keeps the whole text.
    for (const auto& m : m_op.Messages())
        described.push_back(Describe(m.kind, m.caption, m.text.substr(0, m.text.find('\n'))));
    return described;
}

std::string WithCause(const std::string& firstLine, const std::string& why) { return firstLine + "\n" + why; }

const char* const REFUSED_UNKNOWN = "The chip refused the command: status 0x01 (Unknown HCI Command).";

SimFault FaultOf(const CFaultCase& c)
{
    SimFault fault;
    fault.kind = c.kind;
    fault.commandIndex = c.commandIndex;
    fault.dataBytes = c.dataBytes;
    return fault;
}

std::string Describe(MessageKind kind, const std::string& caption, const std::string& text)
{
    // Indexed by the value of MessageKind, so the names must stand in the order of its
    // enumerators. A warning "x" without caption becomes "warning||x".
    static const char* const KIND_NAMES[] = {"plain", "warning", "error", "question"};
    return std::string(KIND_NAMES[static_cast<int>(kind)]) + "|" + caption + "|" + text;
}

std::string PlainBox(const std::string& text, const std::string& caption)
{
    return Describe(MessageKind::Plain, caption, text);
}

std::string WarningBox(const std::string& text) { return Describe(MessageKind::Warning, {}, text); }
std::string ErrorBox(const std::string& text) { return Describe(MessageKind::Error, "error", text); }

std::string QuestionBox(const std::string& text, const std::string& caption)
{
    return Describe(MessageKind::Question, caption, text);
}

// The opcode goes low byte first and the address high byte first: ReadCommand(0x29, 0x0010, 4)
// gives 29 FC 03 00 10 04.
Bytes ReadCommand(std::uint8_t ocf, std::uint16_t address, std::uint8_t n)
{
    return {ocf, 0xFC, 3, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), n};
}

Bytes WriteCommand(std::uint8_t ocf, std::uint16_t address, const Bytes& data)
{
    // The parameter length counts the two address bytes and the count byte besides the data, so 16
    // data bytes give 0x13. It is one byte, which limits the data to 252 bytes.
    Bytes command = {ocf, 0xFC, static_cast<std::uint8_t>(data.size() + 3), static_cast<std::uint8_t>(address >> 8),
                     static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(data.size())};
    command.insert(command.end(), data.begin(), data.end());
    return command;
}

Bytes BareCommand(std::uint8_t ocf, const Bytes& parameters)
{
    Bytes command = {ocf, 0xFC, static_cast<std::uint8_t>(parameters.size())};
    command.insert(command.end(), parameters.begin(), parameters.end());
    return command;
}

Bytes PatternImage(std::size_t n)
{
    Bytes bytes(n);
    // The remainder by 0xFF is at most 0xFE, and neighbours differ by 7 or 8 before it, so they
    // cannot be equal. The i / 251 term keeps the pattern from repeating after 255 bytes.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251 + 1) % 0xFF);
    return bytes;
}

std::string TableOf(const Bytes& bytes)
{
    return BytesToHexText(bytes.data(), bytes.size());
}
