#include "procedures/FieldProcedures.h"

#include <algorithm>
#include <cstring>

#include "device/CVendorDevice.h"
#include "operator/COperator.h"
#include "procedures/FailureMessage.h"
#include "procedures/MismatchText.h"
#include "tablefile/HexText.h"

namespace {

// The length is held in a uint8_t, so no request can exceed this and the response buffer sized by
// it always has room.
constexpr int LENGTH_FIELD_MAX = 255;

struct CRangeTexts {
    const char* readFail;
    const char* writeOk;
    const char* writeFail;
};

const CRangeTexts& TextsFor(RangeTarget target)
{
    static const CRangeTexts EEPROM_TEXTS = {"Read EEPROM fail!", "Write EEPROM OK!", "Write EEPROM Fail!"};
    static const CRangeTexts MEMORY_TEXTS = {"Read Xmemory fail!", "Write Xmemory OK!", "Write Xmemory Fail!"};
    return target == RangeTarget::Eeprom ? EEPROM_TEXTS : MEMORY_TEXTS;
}

struct CRange {
    std::uint16_t address = 0;
    std::uint8_t n = 0;
};

CRange ReadRangeFields(const std::string& addressText, const std::string& lengthText)
{
    // The casts narrow the parsed values to the widths the device calls take: 16 bits of address
    // and 8 of length.
    return {static_cast<std::uint16_t>(ReadHexField(addressText, HEX_ADDRESS_CHARS)),
            static_cast<std::uint8_t>(ReadHexField(lengthText, HEX_LENGTH_CHARS))};
}

// The data of a write as the field gives it: true when its digits make exactly n bytes.
bool PackRangeData(const CProcedureContext& ctx, const std::string& dataText, std::uint8_t n,
                   std::uint8_t (&bytes)[FIELD_DATA_CAPACITY])
{
    // The cut bounds what HexToBytes can store: 255 characters make at most 128 bytes, which is
    // FIELD_DATA_CAPACITY.
    const std::string text = dataText.substr(0, HEX_DATA_CHARS);
    // Digits past the cut would be lost, and the leading zero that an odd cut
    // gains would shift every byte by a digit: refuse rather than write that.
    const bool digitsCut = dataText.size() > text.size() &&
                           std::any_of(dataText.begin() + HEX_DATA_CHARS, dataText.end(),
                                       [](char c) { return HexDigitValue(c) >= 0; });
    // The result is compared in digits, not bytes: a length of 4 needs 8. An odd number of digits
    // can therefore never match.
    if (digitsCut || HexToBytes(text.c_str(), bytes) != 2 * n) {
        ctx.op.Plain("Length and Data are not match!");
        return false;
    }
    return true;
}

// response receives the three echo bytes, then the data; it holds even the
// largest length the field allows.
using CReadResponse = std::uint8_t[READ_DATA_SKIP + LENGTH_FIELD_MAX];

// Reads through a connection of its own and says so when the read fails.
bool ReadFromChip(const CProcedureContext& ctx, RangeTarget target, const CRange& range, CReadResponse& response)
{
    const auto device = ctx.CreateDevice();
    const bool read = target == RangeTarget::Eeprom ? device->ReadEeprom(range.address, range.n, response)
                                                    : device->ReadMemory(range.address, range.n, response);
    if (!read)
        TellFailure(ctx, MessageKind::Plain, TextsFor(target).readFail, device->LastFailure());
    return read;
}

} // namespace

ProcedureResult ReadRange(const CProcedureContext& ctx, RangeTarget target, const std::string& addressText,
                          const std::string& lengthText, std::string& dataText)
{
    const CRange range = ReadRangeFields(addressText, lengthText);
    CReadResponse response = {};
    if (!ReadFromChip(ctx, target, range, response))
        return ProcedureResult::Failed;
    // Assigned after the read has succeeded, so a failure keeps the operator's text. The echo
    // bytes in front are skipped.
    dataText = BytesToHexText(response + READ_DATA_SKIP, range.n);
    return ProcedureResult::Done;
}

ProcedureResult WriteRange(const CProcedureContext& ctx, RangeTarget target, const std::string& addressText,
                           const std::string& lengthText, const std::string& dataText)
{
    const CRange range = ReadRangeFields(addressText, lengthText);
    std::uint8_t bytes[FIELD_DATA_CAPACITY] = {};
    if (!PackRangeData(ctx, dataText, range.n, bytes))
        return ProcedureResult::Refused;

    const auto device = ctx.CreateDevice();
    const bool written = target == RangeTarget::Eeprom ? device->WriteEeprom(range.address, range.n, bytes)
                                                       : device->WriteMemory(range.address, range.n, bytes);
    if (!written) {
        TellFailure(ctx, MessageKind::Error, TextsFor(target).writeFail, device->LastFailure());
        return ProcedureResult::Failed;
    }
    ctx.op.Plain(TextsFor(target).writeOk);
    return ProcedureResult::Done;
}

ProcedureResult VerifyRange(const CProcedureContext& ctx, RangeTarget target, const std::string& addressText,
                            const std::string& lengthText, const std::string& dataText)
{
    const CRange range = ReadRangeFields(addressText, lengthText);
    std::uint8_t expected[FIELD_DATA_CAPACITY] = {};
    // The expected bytes come from the same packing as in WriteRange, so both judge the field by
    // the same rules.
    if (!PackRangeData(ctx, dataText, range.n, expected))
        return ProcedureResult::Refused;

    CReadResponse response = {};
    if (!ReadFromChip(ctx, target, range, response))
        return ProcedureResult::Failed;
    const std::uint8_t* chip = response + READ_DATA_SKIP;
    for (int i = 0; i < range.n; ++i) {
        if (chip[i] != expected[i]) {
            // Named in the 16 bits that commands carry.
            const int address = (range.address + i) & 0xFFFF;
            ctx.op.Warning(MismatchText(address, expected[i], chip[i]));
            return ProcedureResult::Mismatch;
        }
    }
    return ProcedureResult::Done;
}

ProcedureResult ChangeName(const CProcedureContext& ctx, const std::string& nameText)
{
    const std::string name = nameText.substr(0, DEVICE_NAME_SIZE);
    if (name.empty()) {
        ctx.op.Plain("Please input the device name");
        return ProcedureResult::Refused;
    }
    // The characters one byte each, then zeros; a full name has no terminator.
    std::uint8_t bytes[DEVICE_NAME_SIZE] = {};
    std::memcpy(bytes, name.data(), name.size());

    const auto device = ctx.CreateDevice();
    if (!device->WriteEeprom(DEVICE_NAME_ADDRESS, DEVICE_NAME_SIZE, bytes)) {
        TellFailure(ctx, MessageKind::Plain, "Change device name fail!", device->LastFailure());
        return ProcedureResult::Failed;
    }
    ctx.op.Plain("Change device name OK!");
    return ProcedureResult::Done;
}
