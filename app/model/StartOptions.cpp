/*
 * Turns the command line into a CStartOptions, or into a text for the caller to print. The parser
 * gathers its findings in a local copy and assigns it to the caller's options only after the last
 * argument has passed, so a refused line leaves them unchanged. Help and version requests return
 * false just as errors do; only *exitNow tells them apart. The help text comes from a table that
 * the parser does not read, so a new option has to be added in both places.
 */
#include "app/model/StartOptions.h"

#include "version/VersionText.h"

namespace {

struct COptionHelp {
    const char* names;
    const char* text;
};

constexpr COptionHelp OPTION_HELP[] = {
    {"-h, --help", "Displays help on commandline options."},
    {"--version", "Shows the version and the build stamp."},
    {"--port <PATH>", "Adds the serial port PATH to the port list and selects it."},
    {"--simulate[=IMAGE]", "Serves a simulated chip in the process and selects it; with =IMAGE its EEPROM is kept in "
                           "the file IMAGE."},
    {"--trace <FILE>", "Records every packet exchanged with the chip in FILE."},
    {"--screenshot <FILE>", "Saves a picture of the window in FILE and ends."},
};

// Cuts after the last slash of either kind: "/usr/bin/talvik" gives "talvik", and a path without a
// slash is returned whole.
std::string ProgramName(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return "talvik";
    const std::string& path = arguments.front();
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HelpText(const std::string& program)
{
    std::string text = "Usage: " + program + " [options]\n"
                       "Checks and programs the configuration EEPROM of a Bluetooth controller.\n\nOptions:\n";
    for (const COptionHelp& option : OPTION_HELP) {
        std::string line = std::string("  ") + option.names;
        // Pads to the column where the descriptions begin. resize also cuts, so names longer than
        // 22 characters would lose their end.
        line.resize(24, ' ');
        text += line + option.text + "\n";
    }
    return text;
}

} // namespace

bool ParseStartArguments(const std::vector<std::string>& arguments, CStartOptions& options, std::string* message,
                         bool* exitNow)
{
    *exitNow = false;
    CStartOptions parsed;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::size_t equals = argument.find('=');
        // "--port=/dev/ttyS0" gives "--port"; without '=' the position is npos and substr returns
        // the whole argument.
        const std::string name = argument.rfind("--", 0) == 0 ? argument.substr(0, equals) : argument;
        const bool inlineValue = argument.rfind("--", 0) == 0 && equals != std::string::npos;
        // An option's value: after '=' or as the next argument.
        const auto value = [&](std::string& into) {
            if (inlineValue) {
                into = argument.substr(equals + 1);
                return true;
            }
            if (i + 1 >= arguments.size()) {
                *message = "Missing value after '" + argument + "'.";
                return false;
            }
            // Moves the loop's own index on, so the value is not parsed as an argument itself.
            into = arguments[++i];
            return true;
        };
        if (name == "-h" || name == "-?" || name == "--help" || name == "--help-all") {
            *message = HelpText(ProgramName(arguments));
            *exitNow = true;
            return false;
        }
        if (name == "--version") {
            *message = VersionText("talvik");
            *exitNow = true;
            return false;
        }
        if (name == "--port" || name == "--trace" || name == "--screenshot") {
            std::string given;
            if (!value(given))
                return false;
            // Repeated ports add up, while a second trace or screenshot path replaces the first.
            if (name == "--port")
                parsed.ports.push_back(given);
            else if (name == "--trace")
                parsed.tracePath = given;
            else
                parsed.screenshotPath = given;
        } else if (name == "--simulate") {
            parsed.simulate = true;
            // The image is optional, so only the '=' form names it: in "--simulate chip.bin" the
            // second word is refused as unexpected.
            if (inlineValue) {
                parsed.simulateImage = argument.substr(equals + 1);
                if (parsed.simulateImage.empty()) {
                    *message = "--simulate= needs a file name.";
                    return false;
                }
            }
        } else if (argument.rfind("-", 0) == 0 && argument.size() > 1) {
            *message = "Unknown option '" + argument.substr(argument.find_first_not_of('-')) + "'.";
            return false;
        } else {
            *message = "Unexpected argument '" + argument + "'.";
            return false;
        }
    }
    options = std::move(parsed);
    return true;
}
