/*
 * Gives the tool's version line by passing its name to VersionText.
 */
#include "cli/CliVersion.h"

#include "version/VersionText.h"

std::string CliVersionText()
{
    return VersionText("talvik-cli");
}
