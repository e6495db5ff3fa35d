/*
 * Makes predictable dump bytes and lists a folder's entries, so that tests can compare both with
 * expected values.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/CTempFolder.h"

// What the dump's tests on both systems share.
inline std::vector<std::uint8_t> CountingBytes(int size)
{
    std::vector<std::uint8_t> bytes(size);
    // The cast wraps after 255: bytes[256] is 0 again.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

inline std::vector<std::string> FolderNames(const CTempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}
