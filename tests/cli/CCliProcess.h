#pragma once

#include <functional>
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
    int terminalColumns = 0;     // the terminal's width when above 0 (a new terminal has none)
    int killAfterMs = -1;        // ended with SIGKILL this long after its start (-1: never)
    std::string folder;          // the working folder; empty: the test's own
    std::string outputPath;      // standard output opened on this file instead of a pipe
    bool bErrorClosed = false;   // the tool starts with descriptor 2 closed
    // The tool is started by this command, with its path and arguments after these words.
    std::vector<std::string> wrapper;
    // Once signalWhen answers true (asked again and again while the tool runs),
    // these signals are sent to it, signalGapMs apart.
    std::function<bool()> signalWhen;
    std::vector<int> signals;
    int signalGapMs = 50;
};

// Runs the tool with the arguments; standard input is empty unless given.
CCliResult RunCli(const std::vector<std::string>& arguments, const CCliStreams& streams = {});
