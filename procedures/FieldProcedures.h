#pragma once

#include <string>

#include "procedures/CProcedureContext.h"

constexpr std::uint16_t DEVICE_NAME_ADDRESS = 0x000B;
constexpr int FIELD_DATA_CAPACITY = 128;

enum class RangeTarget { Eeprom, Memory };

// "Read E2PROM" / "Read Memory": reads the range the two field texts name.
// On success dataText receives the bytes as upper-case hex; on failure it is left alone.
ProcedureResult ReadRange(const CProcedureContext& ctx, RangeTarget target, const std::string& addressText,
                          const std::string& lengthText, std::string& dataText);

// "Write E2PROM" / "Write Memory": writes the data text (first 255 characters) to the range.
ProcedureResult WriteRange(const CProcedureContext& ctx, RangeTarget target, const std::string& addressText,
                           const std::string& lengthText, const std::string& dataText);

// After a successful WriteRange: reads the range back and compares; Mismatch names the first difference.
ProcedureResult VerifyRange(const CProcedureContext& ctx, RangeTarget target, const std::string& addressText,
                            const std::string& lengthText, const std::string& dataText);

// "Change Name": writes the name (first 16 characters, zero-padded) at DEVICE_NAME_ADDRESS.
ProcedureResult ChangeName(const CProcedureContext& ctx, const std::string& nameText);
