#pragma once

#include <cstdint>
#include <string>

// One record line as today's program writes it, with the fields a report reads.
inline std::string RecordLine(const std::string& time, const std::string& station, const std::string& result,
                              long long durationMs, int retries = 0, std::uint64_t serial = 0,
                              const std::string& step = {}, const std::string& message = {})
{
    std::string line = "{\"time\":\"" + time + "\",\"station\":\"" + station +
                       "\",\"port\":\"/dev/ttyUSB0\",\"version\":\"0.2.0\",\"table\":\"v7.txt\",\"tableSha256\":\"" +
                       std::string(64, 'a') + "\",\"size\":\"4K\",\"addressBefore\":\"\",\"addressAfter\":\"\",";
    if (serial > 0)
        line += "\"serial\":" + std::to_string(serial) + ",";
    line += "\"name\":\"\",\"result\":\"" + result + "\",";
    if (result == "failed")
        line += "\"step\":\"" + step + "\",\"message\":\"" + message + "\",";
    return line + "\"retries\":" + std::to_string(retries) + ",\"durationMs\":" + std::to_string(durationMs) + "}";
}
