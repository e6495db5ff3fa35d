#pragma once

#include <string>
#include <vector>

// talvik-cli run as its own process, as a script would run it.
struct CCliResult {
    int exitStatus = -1; // -1 when it did not end by itself
    std::string out;
    std::string err;
};

struct CCliStreams {
    std::string input;           // written to standard input, which is then closed
    bool bInputTerminal = false; // standard input is a terminal instead of a pipe
    bool bErrorTerminal = false; // standard error is a terminal instead of a pipe
    int killAfterMs = -1;        // ended with SIGKILL this long after its start (-1: never)
};

// Runs the tool with the arguments; standard input is empty unless given.
CCliResult RunCli(const std::vector<std::string>& arguments, const CCliStreams& streams = {});
