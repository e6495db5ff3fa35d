#include "cli/CliVersion.h"

#include <cstdio>

std::string CliVersionText()
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%s, %s", TALVIK_BUILD_DATE, TALVIK_BUILD_TIME);
    return std::string("talvik-cli ") + TALVIK_VERSION + " (" + stamp + ")";
}
