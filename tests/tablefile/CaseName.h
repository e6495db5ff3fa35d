#pragma once

#include <gtest/gtest.h>

#include <string>

// A test name from a case written like "missing-folder".
inline std::string CaseName(const testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    std::erase(name, '-');
    return name;
}
