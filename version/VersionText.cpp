#include "version/VersionText.h"

#include "BuildStamp.h"

const char* BuildDate()
{
    return TALVIK_BUILD_DATE;
}

const char* BuildTime()
{
    return TALVIK_BUILD_TIME;
}

std::string VersionText(const std::string& program)
{
    return program + " " + TALVIK_VERSION + " (" + BuildDate() + ", " + BuildTime() + ")";
}
