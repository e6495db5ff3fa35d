#pragma once

#include <cstdint>
#include <string>

// What the record log keeps of one unit.
struct CUnitRecord {
    std::string time;          // UTC, ISO 8601 with milliseconds: when the unit was started
    std::string station;
    std::string port;
    std::string version;       // the tool's version
    std::string table;         // the table file's path, as given
    std::string tableSha256;   // of the file's bytes; empty when it could not be read
    std::string size;          // the EEPROM size selector's name ("4K")
    std::string addressBefore; // the unit's address as found; empty when not read
    std::string addressAfter;  // the address read back at the end, or written; empty when none
    std::uint64_t serial = 0;  // from the pool; 0 without one
    bool addressUnused = false; // an address was taken from the pool and never sent to the unit
    std::string name;          // the device name's bytes; empty without --name
    bool ok = false;
    std::string step;          // failed only: the step that failed
    std::string message;       // failed only: why
    int retries = 0;
    long long durationMs = 0;
};

// The step names a failure is recorded under.
namespace unit_step {
constexpr const char* CONFIRM = "confirm";
constexpr const char* TABLE = "table";
constexpr const char* POOL = "pool";
constexpr const char* NAME = "name";
constexpr const char* READ_ADDRESS = "read-address";
constexpr const char* WRITE_TABLE = "write-table";
constexpr const char* WRITE_ADDRESS = "write-address";
constexpr const char* WRITE_NAME = "write-name";
constexpr const char* VERIFY = "verify";
constexpr const char* RECORD = "record";
constexpr const char* LOG = "log";
} // namespace unit_step

// The record as one JSON object on one line, without the line feed. A name
// that is not valid UTF-8 is written with each other byte as \xHH and each
// backslash as \\, and "nameEscaped": true follows it, so its bytes can be
// recovered.
std::string UnitRecordJson(const CUnitRecord& record);

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text);

// The current UTC time as the record writes it: 2026-12-24T19:05:42.125Z.
std::string UtcTimeText();
