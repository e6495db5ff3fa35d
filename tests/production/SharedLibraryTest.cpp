// The libraries a feature opens on use: what the operator reads when one is
// missing, or lacks a function the feature needs.
#include <gtest/gtest.h>

#include "operator/SharedLibrary.h"

TEST(SharedLibraryTest, AMissingLibraryIsNamedEveryTimeItIsAskedFor)
{
    CSharedLibrary library("libtalvik-absent.so.0");
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_FALSE(library.Open(error));
        EXPECT_NE(error.find("libtalvik-absent.so.0"), std::string::npos) << error;
    }
}

TEST(SharedLibraryTest, AMissingFunctionIsNamedWithItsLibrary)
{
    CSharedLibrary library("libc.so.6");
    std::string error;
    ASSERT_TRUE(library.Open(error)) << error;
    int (*function)() = nullptr;
    EXPECT_FALSE(library.Resolve("talvik_no_such_function", function, error));
    EXPECT_EQ(function, nullptr);
    EXPECT_EQ(error, "libc.so.6 has no function talvik_no_such_function");
    std::size_t (*length)(const char*) = nullptr;
    EXPECT_TRUE(library.Resolve("strlen", length, error));
    EXPECT_EQ(length("four"), 4u);
}
