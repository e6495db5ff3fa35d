#pragma once

#include <cstdint>
#include <functional>

#include "procedures/CProcedureContext.h"

constexpr std::uint32_t DEFAULTS_STEP_TIMEOUT_MS = 13000;
constexpr std::uint16_t CLEAR_FIRST_ADDRESS = 0x0400;
constexpr std::uint16_t CLEAR_END_ADDRESS = 0x1000;
constexpr int CLEAR_CHUNK = 64;
constexpr std::uint8_t CLEAR_PREPARE_VALUE = 8;

// "Back Default (512bytes)" / "(1024bytes)": asks, then restores.
ProcedureResult BackDefault(const CProcedureContext& ctx, bool withThirdStep);

// The restore sequence itself, reported through the progress bar only.
ProcedureResult RestoreDefaults(const CProcedureContext& ctx, bool withThirdStep);

// "Clear lower 3K E2PROM": asks, then fills 0x0400..0x0FFF with 0xFF.
// onConfirmed runs after Yes, before anything is sent.
ProcedureResult ClearLower3k(const CProcedureContext& ctx, const std::function<void()>& onConfirmed);
