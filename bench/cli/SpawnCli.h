#pragma once

#include <string>
#include <vector>

// Runs talvik-cli to its end with its output thrown away; true when it exited with 0.
bool RunCli(std::vector<std::string> arguments);
