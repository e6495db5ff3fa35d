/*
 * Plays the device end of an HCI link in memory: each command goes in as raw bytes and one event
 * comes out in the caller's buffer. Execute checks the framing, takes the lock and dispatches on
 * the opcode to helpers that copy between the event and two byte stores. The helpers take no lock
 * themselves and rely on Execute holding it, while the public accessors go through Slice and
 * Place, which lock for themselves. StatusEvent lays down the six-byte start of each answer, and
 * answers with data then raise its length byte. The restore steps copy from one shared default
 * image, which also fills a new chip's EEPROM.
 */
#include "sim/CChipModel.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr std::size_t HEADER_SIZE = 3;     // opcode low, opcode high, P
constexpr std::size_t RANGE_HEADER = 3;    // address high, address low, n
constexpr std::size_t COMPLETE_HEADER = 6; // code, L, packets, opcode low, opcode high, status

const std::uint8_t DEFAULT_ADDRESS[6] = {0xC0, 0xFF, 0xEE, 0x12, 0x34, 0x56};
constexpr std::size_t NAME_OFFSET = 0x000B;
constexpr std::size_t NAME_SIZE = 16;
const char DEFAULT_NAME[] = "ZORV HS";
constexpr std::size_t PATTERN_END = 0x0400;

std::vector<std::uint8_t> BuildDefaultImage()
{
    // Bytes past the pattern stay 0xFF, as in erased EEPROM. Below PATTERN_END each byte mixes
    // both halves of its offset, so the 256-byte pages differ: offset 0x0123 holds 0x23 ^ 0x01 =
    // 0x22.
    std::vector<std::uint8_t> image(CChipModel::EEPROM_SIZE, 0xFF);
    for (std::size_t i = 0; i < PATTERN_END; ++i)
        image[i] = static_cast<std::uint8_t>((i & 0xFF) ^ (i >> 8));
    std::copy(std::begin(DEFAULT_ADDRESS), std::end(DEFAULT_ADDRESS), image.begin());
    // Clears offsets 0x06 to 0x1A before the name goes in. The name is copied without its
    // terminator, so these zeros end and pad it; filling after the copy would wipe it.
    std::fill(image.begin() + 6, image.begin() + NAME_OFFSET + NAME_SIZE, 0x00);
    std::memcpy(image.data() + NAME_OFFSET, DEFAULT_NAME, sizeof DEFAULT_NAME - 1);
    return image;
}

// Addresses wrap at the end of the store: four bytes from 0xFFFE come from 0xFFFE, 0xFFFF, 0x0000
// and 0x0001. The store must not be empty, and out must have room for n bytes.
void CopyOut(const std::vector<std::uint8_t>& store, std::size_t address, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = store[(address + i) % store.size()];
}

void CopyIn(std::vector<std::uint8_t>& store, std::size_t address, const std::uint8_t* in, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        store[(address + i) % store.size()] = in[i];
}

std::size_t RangeAddress(const std::uint8_t* command)
{
    // The address travels high byte first, unlike the opcode, which is low byte first: 0x01, 0x20
    // means 0x0120. The caller must have checked that five bytes are there.
    return (std::size_t{command[3]} << 8) | command[4];
}

} // namespace

CChipModel::CChipModel()
    : m_eeprom(DefaultImage()), m_memory(MEMORY_SIZE, 0x00)
{
}

CChipModel::~CChipModel() = default;

std::uint16_t CChipModel::OpcodeOf(const std::uint8_t* command)
{
    return static_cast<std::uint16_t>(command[0] | (command[1] << 8));
}

std::size_t CChipModel::StatusEvent(std::uint16_t opcode, std::uint8_t status, std::uint8_t* event)
{
    event[0] = EVENT_COMMAND_COMPLETE;
    // The length byte counts what follows it: packets, two opcode bytes and status. Callers that
    // append parameters must raise it by the same number.
    event[1] = 4;
    event[2] = 0x01;
    event[3] = static_cast<std::uint8_t>(opcode & 0xFF);
    event[4] = static_cast<std::uint8_t>(opcode >> 8);
    event[5] = status;
    return COMPLETE_HEADER;
}

int CChipModel::WorkMs(const std::uint8_t* command, std::size_t length) const
{
    if (length < HEADER_SIZE)
        return 0;
    const std::uint16_t opcode = OpcodeOf(command);
    return (opcode == OP_DEFAULTS_STEP2 || opcode == OP_DEFAULTS_STEP3) ? RestoreDelayMs() : 0;
}

CChipModel::Result CChipModel::Execute(const std::uint8_t* command, std::size_t length, std::uint8_t* event)
{
    Result result;
    // The first test keeps command[2] from being read out of a shorter buffer. The match must be
    // exact: P = 3 needs six bytes, neither more nor fewer.
    if (length < HEADER_SIZE || length != HEADER_SIZE + command[2]) {
        // A torn command carries no trustworthy opcode; answer what there is.
        const std::uint16_t opcode = length >= 2 ? OpcodeOf(command) : 0;
        result.eventLength = StatusEvent(opcode, STATUS_INVALID_PARAMETERS, event);
        return result;
    }
    const std::uint16_t opcode = OpcodeOf(command);
    // Held until the answer is complete, so an accessor on another thread sees the stores before
    // or after a command, not halfway. The mutex is not recursive, so nothing below may call Slice
    // or Place.
    std::lock_guard lock(m_mutex);
    switch (opcode) {
    case OP_READ_EEPROM:
        result.eventLength = AnswerRead(m_eeprom, command, length, event);
        break;
    case OP_READ_MEMORY:
        result.eventLength = AnswerRead(m_memory, command, length, event);
        break;
    case OP_WRITE_EEPROM:
        result.eventLength = StoreWrite(m_eeprom, command, length, event);
        // event[5] is the status just written. A refused write leaves the store untouched and
        // needs no save; an accepted write of zero bytes still counts as a change.
        result.eepromChanged = event[5] == STATUS_SUCCESS;
        break;
    case OP_WRITE_MEMORY:
        result.eventLength = StoreWrite(m_memory, command, length, event);
        break;
    case OP_DEFAULTS_STEP2:
        // This step covers bytes 0 to 511 and the next one 512 to 1023. Neither checks that the
        // other has run, and bytes from 1024 up keep their contents.
        result.eventLength = Restore(0, command, event);
        result.eepromChanged = true;
        break;
    case OP_DEFAULTS_STEP3:
        result.eventLength = Restore(RESTORE_PART_SIZE, command, event);
        result.eepromChanged = true;
        break;
    case OP_READ_LOCAL_VERSION: {
        // HCI 4.0, revision 0, LMP 4.0, no registered manufacturer, subversion 0.
        static const std::uint8_t VERSION[] = {0x06, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x00};
        result.eventLength = StatusEvent(opcode, STATUS_SUCCESS, event);
        std::copy(std::begin(VERSION), std::end(VERSION), event + result.eventLength);
        // The length byte goes from 4 to 12, for an event of 14 bytes in all.
        event[1] = static_cast<std::uint8_t>(event[1] + sizeof VERSION);
        result.eventLength += sizeof VERSION;
        break;
    }
    case OP_READ_BD_ADDR:
        result.eventLength = StatusEvent(opcode, STATUS_SUCCESS, event);
        CopyOut(m_eeprom, 0, BD_ADDR_SIZE, event + result.eventLength);
        event[1] = static_cast<std::uint8_t>(event[1] + BD_ADDR_SIZE);
        result.eventLength += BD_ADDR_SIZE;
        break;
    case OP_DEFAULTS_STEP1:
    case OP_CLEAR_PREPARE:
        result.eventLength = StatusEvent(opcode, STATUS_SUCCESS, event);
        break;
    default:
        result.eventLength = StatusEvent(opcode, STATUS_UNKNOWN_COMMAND, event);
        break;
    }
    return result;
}

std::size_t CChipModel::AnswerRead(const std::vector<std::uint8_t>& store, const std::uint8_t* command,
                                   std::size_t length, std::uint8_t* event) const
{
    const std::uint16_t opcode = OpcodeOf(command);
    // Execute has already matched length against P, so six bytes here also means P = 3.
    if (length != HEADER_SIZE + RANGE_HEADER || command[5] > MAX_READ_SIZE)
        return StatusEvent(opcode, STATUS_INVALID_PARAMETERS, event);
    const std::size_t n = command[5];
    StatusEvent(opcode, STATUS_SUCCESS, event);
    // Replaces the 4 from StatusEvent: four bytes up to the status, three of echoed range, then
    // the data. For n = 16 that gives 23 and a 25-byte event; the limit of 248 gives 255, the most
    // one byte can hold.
    event[1] = static_cast<std::uint8_t>(n + 7);
    std::memcpy(event + COMPLETE_HEADER, command + HEADER_SIZE, RANGE_HEADER);
    CopyOut(store, RangeAddress(command), n, event + COMPLETE_HEADER + RANGE_HEADER);
    return COMPLETE_HEADER + RANGE_HEADER + n;
}

std::size_t CChipModel::StoreWrite(std::vector<std::uint8_t>& store, const std::uint8_t* command,
                                   std::size_t length, std::uint8_t* event)
{
    const std::uint16_t opcode = OpcodeOf(command);
    // The length test comes first because command[5] exists only from six bytes up. The sum is not
    // cut to a byte, so n = 253 asks for P = 256 and is refused, which makes 252 the largest
    // write.
    if (length < HEADER_SIZE + RANGE_HEADER || command[2] != command[5] + RANGE_HEADER)
        return StatusEvent(opcode, STATUS_INVALID_PARAMETERS, event);
    CopyIn(store, RangeAddress(command), command + HEADER_SIZE + RANGE_HEADER, command[5]);
    return StatusEvent(opcode, STATUS_SUCCESS, event);
}

std::size_t CChipModel::Restore(std::size_t from, const std::uint8_t* command, std::uint8_t* event)
{
    const auto& image = DefaultImage();
    std::copy(image.begin() + from, image.begin() + from + RESTORE_PART_SIZE, m_eeprom.begin() + from);
    return StatusEvent(OpcodeOf(command), STATUS_SUCCESS, event);
}

std::vector<std::uint8_t> CChipModel::Slice(const std::vector<std::uint8_t>& store, std::size_t address,
                                            std::size_t n) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> bytes(n);
    CopyOut(store, address, n, bytes.data());
    return bytes;
}

void CChipModel::Place(std::vector<std::uint8_t>& store, std::size_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    CopyIn(store, address, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> CChipModel::Eeprom(std::size_t address, std::size_t n) const
{
    return Slice(m_eeprom, address, n);
}

void CChipModel::SetEeprom(std::size_t address, const std::vector<std::uint8_t>& bytes)
{
    Place(m_eeprom, address, bytes);
}

std::vector<std::uint8_t> CChipModel::Memory(std::size_t address, std::size_t n) const
{
    return Slice(m_memory, address, n);
}

void CChipModel::SetMemory(std::size_t address, const std::vector<std::uint8_t>& bytes)
{
    Place(m_memory, address, bytes);
}

const std::vector<std::uint8_t>& CChipModel::DefaultImage()
{
    // Built on the first call, and C++ makes that safe when several threads arrive together. The
    // reference stays valid, so callers need no copy.
    static const std::vector<std::uint8_t> image = BuildDefaultImage();
    return image;
}

void CChipModel::SetRestoreDelayMs(int ms)
{
    // A negative delay becomes zero. The field is atomic, so this works without the mutex while
    // another thread is in WorkMs.
    m_restoreDelayMs = ms < 0 ? 0 : ms;
}

int CChipModel::RestoreDelayMs() const
{
    return m_restoreDelayMs;
}
