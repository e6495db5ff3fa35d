#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The chip behind any transport: a 64 KB EEPROM, a 64 KB memory and the
// vendor command set. One command in, one Command Complete event out; it does
// no I/O and never waits, so a pseudo-terminal or a virtual HCI controller can
// serve it alike. Thread-safe.
class CChipModel {
public:
    static constexpr std::size_t EEPROM_SIZE = 65536;
    static constexpr std::size_t MEMORY_SIZE = 65536;
    // An event is its code, its length byte and at most 255 parameter bytes.
    static constexpr std::size_t MAX_EVENT_SIZE = 2 + 255;
    // A command is the opcode, its length byte and at most 255 parameter bytes.
    static constexpr std::size_t MAX_COMMAND_SIZE = 3 + 255;
    // The largest read whose answer still fits in one event (L = n + 7 <= 255).
    static constexpr std::size_t MAX_READ_SIZE = 255 - 7;
    // The restore steps rebuild the EEPROM from the default image in halves of this size.
    static constexpr std::size_t RESTORE_PART_SIZE = 512;

    // The chip's own command set, written apart from the tool's on purpose: the
    // chip is the tool's test peer and must not share its mistakes.
    static constexpr std::uint16_t OP_READ_MEMORY = 0xFC09;
    static constexpr std::uint16_t OP_WRITE_MEMORY = 0xFC0A;
    static constexpr std::uint16_t OP_WRITE_EEPROM = 0xFC27;
    static constexpr std::uint16_t OP_READ_EEPROM = 0xFC29;
    static constexpr std::uint16_t OP_DEFAULTS_STEP1 = 0xFC2C;
    static constexpr std::uint16_t OP_DEFAULTS_STEP2 = 0xFC2B;
    static constexpr std::uint16_t OP_DEFAULTS_STEP3 = 0xFC3E;
    static constexpr std::uint16_t OP_CLEAR_PREPARE = 0xFC2D;
    // The standard commands the chip answers here: Read Local Version
    // Information, and Read BD_ADDR, which reports EEPROM bytes 0 to 5, the
    // address least significant byte first as the EEPROM keeps it.
    static constexpr std::uint16_t OP_READ_LOCAL_VERSION = 0x1001;
    static constexpr std::uint16_t OP_READ_BD_ADDR = 0x1009;
    static constexpr std::size_t BD_ADDR_SIZE = 6;
    // Vendor commands have the OGF 0x3F; the others are the controller's standard ones.
    static bool IsVendorCommand(std::uint16_t opcode) { return (opcode >> 10) == 0x3F; }

    static constexpr std::uint8_t EVENT_COMMAND_COMPLETE = 0x0E;
    static constexpr std::uint8_t STATUS_SUCCESS = 0x00;
    static constexpr std::uint8_t STATUS_UNKNOWN_COMMAND = 0x01;
    static constexpr std::uint8_t STATUS_INVALID_PARAMETERS = 0x12;

    struct Result {
        std::size_t eventLength = 0; // bytes written to the event buffer
        bool eepromChanged = false;  // the EEPROM was written, so a kept image needs saving
    };

    CChipModel();
    virtual ~CChipModel();

    CChipModel(const CChipModel&) = delete;
    CChipModel& operator=(const CChipModel&) = delete;

    // How long the chip works on this command before it answers; the caller
    // waits that long before Execute, so the contents change only at the answer.
    virtual int WorkMs(const std::uint8_t* command, std::size_t length) const;

    // Carries out one command (opcode low, opcode high, P, P parameter bytes)
    // and writes its Command Complete event into event (MAX_EVENT_SIZE bytes).
    virtual Result Execute(const std::uint8_t* command, std::size_t length, std::uint8_t* event);

    // A Command Complete event for opcode with status only (L = 4).
    static std::size_t StatusEvent(std::uint16_t opcode, std::uint8_t status, std::uint8_t* event);
    static std::uint16_t OpcodeOf(const std::uint8_t* command);

    std::vector<std::uint8_t> Eeprom(std::size_t address = 0, std::size_t n = EEPROM_SIZE) const;
    void SetEeprom(std::size_t address, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> Memory(std::size_t address = 0, std::size_t n = MEMORY_SIZE) const;
    void SetMemory(std::size_t address, const std::vector<std::uint8_t>& bytes);

    // The image the restore steps copy from, EEPROM_SIZE bytes.
    static const std::vector<std::uint8_t>& DefaultImage();

    void SetRestoreDelayMs(int ms);
    int RestoreDelayMs() const;

private:
    std::size_t AnswerRead(const std::vector<std::uint8_t>& store, const std::uint8_t* command,
                           std::size_t length, std::uint8_t* event) const;
    std::size_t StoreWrite(std::vector<std::uint8_t>& store, const std::uint8_t* command,
                           std::size_t length, std::uint8_t* event);
    std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& store, std::size_t address, std::size_t n) const;
    void Place(std::vector<std::uint8_t>& store, std::size_t address, const std::vector<std::uint8_t>& bytes);
    std::size_t Restore(std::size_t from, const std::uint8_t* command, std::uint8_t* event);

    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_eeprom;
    std::vector<std::uint8_t> m_memory;
    std::atomic<int> m_restoreDelayMs{50};
};
