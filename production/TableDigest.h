#pragma once

#include <string>

// The SHA-256 of the bytes, as 64 lower-case hex digits.
std::string Sha256Hex(const std::string& bytes);
