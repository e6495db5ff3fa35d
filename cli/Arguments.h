#pragma once

#include <string>
#include <vector>

// The command line's words as UTF-8, whatever the system hands main: on
// Windows taken again as UTF-16 from the system, so that a name template
// gives the same bytes on both systems; elsewhere argv as it stands.
std::vector<std::string> ArgumentsAsUtf8(int argc, char** argv);
