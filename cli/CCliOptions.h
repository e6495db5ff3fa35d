#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "procedures/InputChoices.h"

enum class CliCommand {
    Ports,
    ReadEeprom,
    WriteEeprom,
    ReadMemory,
    WriteMemory,
    ChangeName,
    Verify,
    WriteTable,
    Dump,
    RestoreDefaults,
    ClearLower3k,
    Program,
    Pool,
    PoolCreate,
    Report,
    Info,
};

// Everything the command line says, as typed; the field texts are checked later.
struct CCliOptions {
    // The link: exactly one of these for every command but "ports".
    std::string port;
    bool bUsb = false;
    int hci = -1;          // --hci N: the controller of --usb; -1 the first that is up
    bool bSimulate = false;
    std::string simulateImage;

    std::uint32_t baud = BAUD_DEFAULT;
    bool hardwareFlowControl = false; // --rtscts
    int sizeIndex = EEPROM_SIZE_DEFAULT_INDEX;
    bool bYes = false;
    std::string traceFile;
    bool bJson = false;
    bool bQuiet = false;

    CliCommand command = CliCommand::Ports;
    std::string address;
    std::string length;
    std::string data;
    std::string name;
    std::string path;      // the table of verify and write-table, the file of dump
    int restoreBytes = 512;
    bool bVerify = true;   // write-table, write-eeprom read back unless --no-verify
    bool bAll = false;     // verify

    // program
    std::string tablePath;
    std::string poolPath;  // also the pool of "pool POOL"
    std::string nameTemplate;
    std::string logPath;
    int retries = 0;
    std::string station;
    std::string blockFirst; // pool create
    std::string blockLast;

    // report
    std::vector<std::string> reportSources;
    std::string since;
    std::string until;
    std::string reportStation;
    std::string htmlPath;
};

enum class ParseOutcome { Run, Exit };

// Parses the command line. On Exit, the help, the version or the usage error
// has been printed and exitStatus holds the status to end with. helpWidth:
// the columns the help is wrapped to.
ParseOutcome ParseCliOptions(int argc, char** argv, CCliOptions& options, int& exitStatus, int helpWidth = 80);

// The command named the nearest to word, when one is near enough to be meant; empty otherwise.
std::string NearestCommand(const std::string& word, const std::vector<std::string>& commands);
