// talvik-sim: serves a simulated chip on a pseudo-terminal until SIGINT or SIGTERM.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "sim/CSimChip.h"
#include "sim/FaultText.h"
#include "version/VersionText.h"

// Runs the simulator from the command line: it parses options and faults, starts the chip, prints
// the port's path and sleeps until a stop signal arrives. The exit status is 2 for a bad command
// line or fault, 1 when the chip cannot start and 0 otherwise.
int main(int argc, char** argv)
{
    CSimChip::Options options;
    std::vector<std::string> faultTexts;

    CLI::App app{"Simulated chip: answers the vendor commands in H4 framing on a pseudo-terminal.\n"
                 "Prints the port's path as its first line, then serves until SIGINT or SIGTERM.",
                 "talvik-sim"};
    app.set_version_flag("--version", VersionText("talvik-sim"), "Print the version and the build stamp, then exit");
    app.add_option("--link", options.linkPath, "Also make a symlink to the port here");
    app.add_option("--image", options.imagePath, "Keep the EEPROM in this file (loaded at start, saved after each write)");
    app.add_flag("--pace", options.pace, "Hold each answer back by its wire time at the port's speed");
    app.add_option("--restore-delay", options.restoreDelayMs, "How long restore steps 2 and 3 take, in ms")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--fault", faultTexts, "Play a fault (repeatable)");
    bool reportSpeeds = false;
    app.add_flag("--report-speeds", reportSpeeds,
                 "At the end, print the speeds the commands came at, each once, in the order first seen");
    app.footer(FaultTextHelp());
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end with 0; every refusal with 2, as a bad fault does.
        const int status = app.exit(error);
        return status == 0 ? 0 : 2;
    }

    std::vector<SimFault> faults;
    // Parsed before the chip exists, so a bad fault ends the run before a port is opened.
    for (const std::string& text : faultTexts) {
        SimFault fault;
        std::string error;
        if (!ParseFaultText(text, fault, &error)) {
            std::cerr << "talvik-sim: " << error << "\n";
            return 2;
        }
        faults.push_back(fault);
    }

    // Blocked before the serving thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to come before Start.
    // The signals stay blocked afterwards: a second SIGINT during Stop does not cut the shutdown
    // short.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CSimChip chip(options);
    // Added before Start, so that a fault for index 0 is in place when the first command comes.
    for (const SimFault& fault : faults)
        chip.AddFault(fault);
    std::string error;
    if (!chip.Start(&error)) {
        std::cerr << "talvik-sim: " << error << "\n";
        return 1;
    }
    // endl flushes, so a program reading the path through a pipe gets it now rather than at exit.
    std::cout << chip.SlavePath() << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Stopped before the speeds are read, so the report covers the whole run.
    chip.Stop();
    if (reportSpeeds) {
        std::vector<unsigned> seen;
        for (unsigned speed : chip.CommandSpeeds()) {
            // Keeps the first of each speed in order: 115200, 9600, 115200 prints "speeds: 115200
            // 9600". With no speeds recorded, "speeds:" stands alone.
            if (std::find(seen.begin(), seen.end(), speed) == seen.end())
                seen.push_back(speed);
        }
        std::cout << "speeds:";
        for (unsigned speed : seen)
            std::cout << " " << speed;
        std::cout << std::endl;
    }
    return 0;
}
