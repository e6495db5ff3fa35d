#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <type_traits>

// A test name from a case: a text written like "missing-folder", or a case
// whose name field reads like "PassesOverAnAnswerToAnotherCommand".
inline constexpr struct {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        std::string name;
        if constexpr (std::is_convertible_v<Case, const char*>)
            name = info.param;
        else
            name = info.param.name;
        std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; });
        return name;
    }
} CaseName;
