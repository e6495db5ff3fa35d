#pragma once

#include <string>
#include <vector>

// One run of a program to its end, its output thrown away.
struct CProcessRun {
    bool ok = false;         // it exited with 0
    double seconds = 0;      // from the spawn to its end
    double cpuSeconds = 0;   // user and system time of the process
};

// Runs the program at path with the arguments.
CProcessRun RunProcess(const std::string& path, std::vector<std::string> arguments);

// talvik-cli as built beside the benchmarks.
const char* CliPath();

// Runs talvik-cli to its end with its output thrown away; true when it exited with 0.
bool RunCli(std::vector<std::string> arguments);
