#include "cli/Arguments.h"

// The words are the bytes the caller gave; a UTF-8 locale gives UTF-8.
std::vector<std::string> ArgumentsAsUtf8(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}
