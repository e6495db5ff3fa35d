/*
 * Turns the command line into a CCliOptions and a ParseOutcome. ParseCliOptions describes options
 * and commands to CLI11, whose parse stores the values straight into options and whose callbacks
 * note the chosen command. When CLI11 rejects the line, UnknownCommand and then UnknownDashWord
 * search argv again for a clearer reason, with NearestCommand supplying the suggestion. Refusals
 * go to standard error, and also out as JSON when --json is among the words. After a good parse
 * the environment fills in a port or speed that the line left out.
 */
#include "cli/CCliOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli/CHelpFormatter.h"
#include "cli/CliJson.h"
#include "cli/CliVersion.h"
#include "procedures/CProcedureContext.h"

namespace {

// The window's speed list, then the faster speeds Bluetooth controllers run H4 at.
std::vector<std::uint32_t> Speeds()
{
    std::vector<std::uint32_t> speeds(BAUD_RATES.begin(), BAUD_RATES.end());
    // A speed added here is at once accepted by --baud and TALVIK_BAUD and shown in the help,
    // since all of them take their list from this function.
    speeds.insert(speeds.end(), {1000000, 1500000, 2000000, 3000000, 4000000});
    return speeds;
}

// The lists as the help shows them, so the help (and the manual page and the
// completion made from it) always names every value the tool takes.
std::string Listed(const std::vector<std::string>& values)
{
    // The space goes in front of each value but the first, so the text has none at its ends.
    std::string text;
    for (const std::string& value : values)
        text += (text.empty() ? "" : " ") + value;
    return text;
}

// Serves containers whose elements convert to std::uint32_t; 512 and 1024 become "512 1024".
template <typename Numbers>
std::string NumberList(const Numbers& values)
{
    std::vector<std::string> texts;
    for (std::uint32_t value : values)
        texts.push_back(std::to_string(value));
    return Listed(texts);
}

std::string BaudList()
{
    return NumberList(Speeds());
}

// The order matters: the --size option stores a name's position in this list as the size index.
std::vector<std::string> SizeNames()
{
    return std::vector<std::string>(EEPROM_SIZE_NAMES.begin(), EEPROM_SIZE_NAMES.end());
}

// Each entry is one line; the help wraps it to the width it is shown in.
constexpr const char* EXIT_STATUS_TEXT =
    "Exit status:\n"
    "  0  done (verify: the table matched)\n"
    "  1  failed: link, chip or file (write-table, write-eeprom: the write or its read-back)\n"
    "  2  refused before anything was sent: usage, a bad argument, an input check, a table file that "
    "cannot be opened or fails its format\n"
    "  3  verification found a difference (also the read-back after write-table and write-eeprom)\n"
    "  4  the question was answered No\n"
    "\n"
    "Environment:\n"
    "  TALVIK_PORT  stands in for --port when none of --port, --usb and --simulate is given\n"
    "  TALVIK_BAUD  stands in for --baud when it is not given\n"
    "\n"
    "ADDR (up to 4), LEN (up to 2) and DATA (up to 255 characters) are hexadecimal digits without "
    "prefix, read as the window reads its fields. NAME is up to 16 characters.";

// AddProgramCommand sets this as the footer of program. The adjacent literals join into one
// string, so line ends stand only where a \n is written. The statuses differ in detail from the
// general list above, so a change to one text may need a change to the other.
constexpr const char* PROGRAM_FOOTER =
    "The link (--port PORT, --usb or --simulate[=IMAGE], with --baud N) and --size SIZE go ahead of the "
    "command, as for every command. One run programs one unit: the link brought in step, the unit's "
    "address read, the table written, the pool's next address written to bytes 0 to 5, the name written, "
    "then the table extent, the address and the name read back and compared. Standard output is the "
    "unit's record, the same JSON line that --log appends.\n"
    "\n"
    "Exit status:\n"
    "  0  the unit is programmed and everything compared equal\n"
    "  1  failed: link, chip, pool or record log (the record names the step)\n"
    "  2  refused before anything was sent: usage, a table file that does not load, a pool that cannot "
    "be read or is exhausted, a name template that cannot fit 16 bytes, a log that cannot be written\n"
    "  3  the read-back differed\n"
    "  4  the question was answered No";

// Numbers are taken as decimal digits and compared as written: "0xE1000",
// "+115200", " 115200" and "01000" are no spellings of a speed or a variant.
CLI::Validator ExactlyOneOf(const std::string& what, const std::vector<std::uint32_t>& values)
{
    // CLI11 takes an empty result as accepted and any other text as the reason for the refusal.
    // The lambda holds copies of what and values, because the validator lives on after this
    // function has returned.
    return CLI::Validator(
        [what, values](std::string& text) {
            for (std::uint32_t value : values) {
                if (text == std::to_string(value))
                    return std::string();
            }
            return what + "one of " + NumberList(values) + ", written in decimal digits; \"" + text +
                   "\" is none of them";
        },
        "");
}

// "--port=" with nothing after the "=" would take the next word as its value.
std::string EmptyOptionValue(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Words after "--" are plain arguments, so a file name that ends in "=" can still be given
        // there.
        if (word == "--")
            break;
        // More than three characters means at least one letter between the dashes and the "=":
        // "--port=" is caught, while "--=" names no option and is left to CLI11.
        if (word.size() > 3 && word.compare(0, 2, "--") == 0 && word.back() == '=')
            return word.substr(0, word.size() - 1) + " needs a value after the \"=\"";
    }
    return {};
}

// A word that begins with "-" but is no option of the command, such as a file
// name "-x.txt" or a value "--baud -1": CLI11 would only say that the file is
// missing, or name the option and the value without a word of why.
std::string UnknownDashWord(CLI::App& app, int argc, char** argv)
{
    std::vector<std::pair<std::string, const CLI::Option*>> known;
    auto collect = [&known](CLI::App& from) {
        for (const CLI::Option* option : from.get_options()) {
            // CLI11 gives the names without their dashes; they are put back so that the names
            // compare directly with the words of argv.
            for (const std::string& name : option->get_lnames())
                known.emplace_back("--" + name, option);
            for (const std::string& name : option->get_snames())
                known.emplace_back("-" + name, option);
        }
    };
    auto find = [&known](const std::string& name) -> const CLI::Option* {
        for (const auto& [knownName, option] : known) {
            if (knownName == name)
                return option;
        }
        return nullptr;
    };
    collect(app);
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        collect(*sub);
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--")
            break;
        // A lone "-" has no option name behind it and passes as an ordinary word.
        if (word.size() < 2 || word[0] != '-')
            continue;
        // Only the part before "=" is looked up, so "--baud=9600" is found as "--baud"; without a
        // "=" the whole word is taken.
        if (find(word.substr(0, word.find('='))) != nullptr)
            continue;
        // For "--baud -1" the word "-1" is unknown and the word before it is an option that needs
        // a value, so the message names --baud and what it takes. From i > 1 on, the word before
        // is never the program's own name.
        const CLI::Option* before = i > 1 ? find(argv[i - 1]) : nullptr;
        if (before != nullptr && before->get_expected_min() > 0)
            return std::string(argv[i - 1]) + ": \"" + word + "\" is no value it takes; it takes " +
                   before->get_description();
        return "\"" + word + "\" is no option; a FILE or TABLE whose name begins with \"-\" is written as ./" +
                   word + " or after \"--\"";
    }
    return {};
}

// The word that stands where the command goes but names none, with the
// nearest command; empty when the command line has a command or no such word.
std::string UnknownCommand(CLI::App& app, int argc, char** argv)
{
    // Once CLI11 has recognised a command, the error lies elsewhere, and a later word such as a
    // file name must not be reported as a command.
    if (!app.get_subcommands().empty())
        return {};
    std::vector<std::string> commands;
    // With a filter get_subcommands returns the defined commands it lets through; without one, as
    // above, it returns those found on the command line.
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        commands.push_back(sub->get_name());
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--")
            break;
        if (word.size() > 1 && word[0] == '-') {
            // A value given apart from its option is no command.
            if (word.find('=') == std::string::npos) {
                // In "--port /dev/ttyUSB0 raed" the path belongs to --port and is skipped, so that
                // "raed" is the word examined. "--port=X" carries its value with it and skips
                // nothing. --simulate has a minimum of 0 values, so the word after it is examined
                // too.
                const CLI::Option* option = app.get_option_no_throw(word);
                if (option != nullptr && option->get_expected_min() > 0)
                    ++i;
            }
            continue;
        }
        // A word that is a command means that the line does not fail for want of one, so there is
        // nothing to report here.
        for (const std::string& command : commands) {
            if (command == word)
                return {};
        }
        // Empty when no command is close enough; the message then points to the help instead of
        // suggesting something unrelated.
        const std::string nearest = NearestCommand(word, commands);
        if (nearest.empty())
            return "Unknown command " + word + "; talvik-cli --help lists the commands";
        return "Unknown command " + word + "; did you mean " + nearest + "?";
    }
    return {};
}

// The environment's word for a setting the command line left out.
std::string FromEnvironment(const char* name)
{
    // getenv returns null for a variable that is not set. Unset and set to nothing both come out
    // as an empty string, which the callers treat as not given.
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Looks at argv itself rather than at options.bJson, because a refusal can come before the parse
// or out of its middle, when that field may not be filled yet.
bool WantsJson(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--json")
            return true;
    }
    return false;
}

// The read-back after a write is the command line's default; --verify stays
// for the scripts that ask for it by name.
void AddVerifyFlags(CLI::App& command, const std::string& what, CCliOptions& options)
{
    // Both flags act on the same field: --verify through the bound bool, --no-verify through a
    // callback, since it has to store false.
    CLI::Option* verify = command.add_flag("--verify", options.bVerify, what);
    CLI::Option* noVerify = command.add_flag_callback(
        "--no-verify", [&options] { options.bVerify = false; }, "write only: no read-back");
    // Giving both is refused, so the outcome does not depend on which came last.
    noVerify->excludes(verify);
}

// Declares what the four read and write commands for a range have in common. CLI11 fills
// positionals in the order they were added, so the DATA that a caller adds to the returned command
// comes third, after ADDR and LEN.
CLI::App* AddRangeCommand(CLI::App& app, const char* name, const char* what, CCliOptions& options)
{
    CLI::App* sub = app.add_subcommand(name, what);
    sub->add_option("ADDR", options.address, "address, up to 4 hex digits")->required();
    sub->add_option("LEN", options.length, "length in bytes, up to 2 hex digits")->required();
    return sub;
}

void AddProgramCommand(CLI::App& app, CCliOptions& options)
{
    CLI::App* program = app.add_subcommand(
        "program", "program one unit on a production line: the table, an address from the pool and the name, "
                   "then read all of it back and compare (asks first)");
    program->add_option("--table", options.tablePath, "the table file to write into every unit")
        ->required()
        ->option_text("FILE");
    program->add_option("--address-pool", options.poolPath,
                        "give the unit the next free device address of POOL (EEPROM bytes 0 to 5): a pool file, "
                        "shared by the stations of one machine, or a PostgreSQL connection URI (postgresql://...), "
                        "shared by stations on several")
        ->option_text("POOL");
    program->add_option("--name", options.nameTemplate,
                        "write the device name made from TEMPLATE (EEPROM 0x000B, at most 16 bytes): %u the "
                        "unit's serial number from the pool, %0Nu the same with N digits, %a the address's last "
                        "three bytes in hex, %% a %")
        ->option_text("TEMPLATE");
    program->add_option("--log", options.logPath, "append the unit's record to FILE as one JSON line")
        ->option_text("FILE");
    // Both ends of the range are allowed; -1 and 1001 are refused during the parse.
    program->add_option("--retries", options.retries,
                        "retry a command that timed out or was refused by the chip up to N times (default 0)")
        ->check(CLI::Range(0, 1000))
        ->option_text("N");
    program->add_option("--station", options.station, "the station's name, for the record")->option_text("NAME");
    // Sets the same field as the application's own --yes, so the flag works before the word
    // program as well as after it.
    program->add_flag("--yes", options.bYes, "answer Yes to the question before the table is written");
    program->footer(PROGRAM_FOOTER);
    // Runs during the parse, after this function has returned. That works because options refers
    // to the caller's object, which has to outlive the parse.
    program->callback([&] { options.command = CliCommand::Program; });
}

void AddReportCommand(CLI::App& app, CCliOptions& options)
{
    CLI::App* report = app.add_subcommand(
        "report", "report the line's records: units, passed, failed by step and cause, yield, retries, units per "
                  "hour and time per unit by station, the addresses left and when the block runs out");
    report->add_option("SOURCE", options.reportSources,
                       "record logs (--log of program; also while stations append to them), pool files, or a "
                       "PostgreSQL pool (postgresql://...), one or several")
        ->required();
    report->add_option("--since", options.since,
                       "only units started at TIME or later (UTC): 2026-12-24, 2026-12-24T07:00, today, or a span "
                       "before now: 30m, 8h, 7d")
        ->option_text("TIME");
    report->add_option("--until", options.until, "only units started before TIME, written as for --since")
        ->option_text("TIME");
    // Kept apart from options.station: this one selects records already written, that one goes
    // into a new record.
    report->add_option("--station", options.reportStation, "only the units of the station NAME")
        ->option_text("NAME");
    report->add_option("--html", options.htmlPath,
                       "also write the report with its charts as one self-contained page to FILE")
        ->option_text("FILE");
    report->callback([&] { options.command = CliCommand::Report; });
}

} // namespace

// Edit distance, a transposition of neighbours counted as one step: "reed" is
// one from "read", "raed" one too.
std::string NearestCommand(const std::string& word, const std::vector<std::string>& commands)
{
    // d[i][j] is the distance between the first i letters of a and the first j letters of b. The
    // first column and the first row stand for dropping or adding all the letters, which gives the
    // later cells their start.
    const auto distance = [](const std::string& a, const std::string& b) {
        const std::size_t n = a.size(), m = b.size();
        std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
        for (std::size_t i = 0; i <= n; ++i)
            d[i][0] = i;
        for (std::size_t j = 0; j <= m; ++j)
            d[0][j] = j;
        for (std::size_t i = 1; i <= n; ++i) {
            for (std::size_t j = 1; j <= m; ++j) {
                // Upper and lower case count as equal here, so "DUMP" has distance 0 from "dump".
                const std::size_t cost = CLI::detail::to_lower(a.substr(i - 1, 1)) ==
                                                 CLI::detail::to_lower(b.substr(j - 1, 1))
                                             ? 0
                                             : 1;
                // The cheapest of three steps: drop a letter of a, add a letter of b, or keep or
                // replace the letter at a cost of 0 or 1.
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
                // Two swapped neighbours cost one step on top of the cell before both. For "raed"
                // and "read" the swap is found at i = j = 3, giving d[1][1] + 1 = 1, and the equal
                // last letter keeps it at 1; without this line the result would be 2.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
        return d[n][m];
    };
    std::string nearest;
    std::size_t best = 0;
    for (const std::string& command : commands) {
        const std::size_t d = distance(word, command);
        // An empty nearest marks the first turn, when best holds no distance yet. The strict
        // comparison lets the earlier command win a tie.
        if (nearest.empty() || d < best) {
            nearest = command;
            best = d;
        }
    }
    // Near enough to be a slip of the hand: a third of the letters, at least two.
    const std::size_t allowed = std::max<std::size_t>(2, nearest.size() / 3);
    // "report" has 6 letters and allows 2 mistakes, "clear-lower-3k" has 14 and allows 4. Without
    // commands nearest is still empty, and so is the result.
    return best <= allowed ? nearest : std::string();
}

// Returns Run when options holds a command to carry out, and Exit when help, the version or a
// refusal has already been printed. exitStatus is written only for Exit; options may then be
// partly filled and should not be used. helpWidth affects only the layout of the help.
ParseOutcome ParseCliOptions(int argc, char** argv, CCliOptions& options, int& exitStatus, int helpWidth)
{
    CLI::App app{"Checks and programs the configuration EEPROM of the Bluetooth controller chip over a "
                 "serial port (HCI UART, H4 framing) or through the host's Bluetooth driver.",
                 "talvik-cli"};
    // Comes before the commands are added, because a CLI11 subcommand takes over its parent's
    // formatter when it is created. It also comes before column_width, which is set on the
    // formatter in place at that time.
    app.formatter(std::make_shared<CHelpFormatter>(helpWidth));
    // The names' column; a narrow terminal leaves the descriptions more room.
    constexpr int NAME_COLUMNS = 34;
    constexpr int NAME_COLUMNS_MIN = 12;
    // From 80 columns on the names get 34. Below that they get two fifths of the width but at
    // least 12: 24 of 60 columns, and 12 of 20.
    app.get_formatter()->column_width(
        static_cast<std::size_t>(helpWidth >= 80 ? NAME_COLUMNS : std::max(NAME_COLUMNS_MIN, helpWidth * 2 / 5)));
    app.footer(EXIT_STATUS_TEXT);
    app.set_version_flag("--version", CliVersionText(), "print the version and the build stamp, then exit");
    // Exactly one command is asked for; a line without any makes the parse throw, and the handler
    // below words the reason.
    app.require_subcommand(1);
    // Options may also follow the command.
    app.fallthrough();

    CLI::Option* port = app.add_option("--port", options.port,
                                       "serial link on PORT: a device path (/dev/ttyUSB0, a /dev/serial/by-id/ "
                                       "path, a pseudo-terminal), a name as `ports` lists it, or a USB adapter's "
                                       "serial number; TALVIK_PORT stands in when no link is given")
                                ->option_text("PORT");
    // The pointer is kept for the count after the parse: options.baud holds a speed either way, so
    // its value cannot tell whether --baud was given.
    CLI::Option* baud = app.add_option("--baud", options.baud,
                   "the serial speed (default " + std::to_string(BAUD_DEFAULT) + ", or TALVIK_BAUD when set): the "
                   "window's twelve speeds, then the faster ones, refused when the adapter cannot make them: " +
                       BaudList())
        ->check(ExactlyOneOf("", Speeds()))
        ->option_text("N");
    app.add_flag("--rtscts", options.hardwareFlowControl,
                 "RTS/CTS hardware flow control on the serial link, which the faster speeds usually need "
                 "(default: none, as in the window)");
    CLI::Option* usb = app.add_flag("--usb", options.bUsb, "the USB link instead of the serial link");
    // needs(usb) makes the parse refuse --hci unless --usb is given too.
    app.add_option("--hci", options.hci,
                   "the Bluetooth controller --usb talks to: hciN on Linux, the driver's device index on Windows; "
                   "`ports` lists them (default: the first that is up)")
        ->check(CLI::Range(0, 254))
        ->needs(usb)
        ->option_text("N");
    // The transform swaps the name for its position in SizeNames before CLI11 converts the text
    // for sizeIndex, so the third name of the list is stored as 2.
    app.add_option("--size", options.sizeIndex,
                   "the EEPROM size selector: " + Listed(SizeNames()) + " (default "
                       + EEPROM_SIZE_NAMES[EEPROM_SIZE_DEFAULT_INDEX] + ")")
        ->transform(CLI::Validator(
            [](std::string& text) {
                // Only the list's names: a bare "4" must not pass as index 4 (16K).
                const std::vector<std::string> names = SizeNames();
                for (std::size_t index = 0; index < names.size(); ++index) {
                    // Case is ignored, so "4k" is taken like "4K".
                    if (CLI::detail::to_lower(text) == CLI::detail::to_lower(names[index])) {
                        text = std::to_string(index);
                        return std::string();
                    }
                }
                return "SIZE must be one of " + Listed(names) + ", not " + text;
            },
            "SIZE"))
        ->option_text("SIZE");
    app.add_flag("--yes", options.bYes,
                 "answer Yes to the questions of write-table, restore-defaults and clear-lower-3k");
    app.add_option("--trace", options.traceFile, "record every HCI packet exchanged in FILE, in btsnoop format")
        ->option_text("FILE");
    app.add_flag("--json", options.bJson, "print the outcome as one JSON object on standard output");
    app.add_flag("--quiet", options.bQuiet,
                 "no bar, and nothing on standard error unless the command fails; standard output is unchanged");
    // The image is optional, so a bare --simulate leaves simulateImage without a value. Whether
    // the simulated chip is wanted is therefore read from the option's count after the parse.
    CLI::Option* simulate =
        app.add_option("--simulate", options.simulateImage,
                       "talk to the built-in simulated chip; with IMAGE, its EEPROM is kept in that file across "
                       "runs")
            ->expected(0, 1)
            ->option_text("[=IMAGE]");
    simulate->type_name("IMAGE");
    // The three links exclude each other in pairs. CLI11 applies an exclusion in both directions,
    // so stating each pair once is enough.
    port->excludes(usb)->excludes(simulate);
    usb->excludes(simulate);
    // The help's own texts say what goes together; the generated notes would only crowd them.
    usb->option_text(" ");

    // A command's callback runs when that command was parsed, and it only notes which one it was;
    // nothing is carried out during the parse.
    app.add_subcommand("ports", "list the serial ports, one per line, as the window's port list shows them; a USB "
                                "adapter's line adds its ids, product, serial number and /dev/serial/by-id/ path")
        ->callback([&] { options.command = CliCommand::Ports; });

    AddRangeCommand(app, "read-eeprom", "read LEN bytes of the EEPROM at ADDR; prints them as hex", options)
        ->callback([&] { options.command = CliCommand::ReadEeprom; });
    CLI::App* writeEeprom =
        AddRangeCommand(app, "write-eeprom", "write DATA (LEN bytes) into the EEPROM at ADDR", options);
    // Added after ADDR and LEN, which makes it the third word of the command.
    writeEeprom->add_option("DATA", options.data, "the bytes, 2 x LEN hex digits, up to 255 characters")->required();
    AddVerifyFlags(*writeEeprom, "read the range back after writing and compare (the default)", options);
    writeEeprom->callback([&] { options.command = CliCommand::WriteEeprom; });

    AddRangeCommand(app, "read-memory", "read LEN bytes of the chip's memory at ADDR; prints them as hex", options)
        ->callback([&] { options.command = CliCommand::ReadMemory; });
    // The verify flags are not added here, so --verify and --no-verify are refused for
    // write-memory.
    CLI::App* writeMemory =
        AddRangeCommand(app, "write-memory", "write DATA (LEN bytes) into the chip's memory at ADDR", options);
    writeMemory->add_option("DATA", options.data, "the bytes, 2 x LEN hex digits, up to 255 characters")->required();
    writeMemory->callback([&] { options.command = CliCommand::WriteMemory; });

    CLI::App* changeName = app.add_subcommand("change-name", "write the device name (EEPROM 0x000B, 16 bytes)");
    changeName->add_option("NAME", options.name, "up to 16 characters")->required();
    changeName->callback([&] { options.command = CliCommand::ChangeName; });

    CLI::App* verify = app.add_subcommand(
        "verify", "compare the EEPROM with the table file TABLE; prints the match with the device address, or the "
                  "first difference");
    // verify, write-table and dump all store their file in options.path. Only one command is
    // accepted in a run, so they never compete for it.
    verify->add_option("TABLE", options.path, "the table file")->required();
    verify->add_flag("--all", options.bAll,
                     "also print every differing range (start, end, table bytes, chip bytes) before the result");
    verify->callback([&] { options.command = CliCommand::Verify; });

    CLI::App* writeTable = app.add_subcommand("write-table", "write the table file TABLE into the EEPROM (asks first)");
    writeTable->add_option("TABLE", options.path, "the table file")->required();
    AddVerifyFlags(*writeTable, "read back the bytes the table sets after writing and compare (the default)",
                   options);
    writeTable->callback([&] { options.command = CliCommand::WriteTable; });

    CLI::App* dump = app.add_subcommand("dump", "save --size bytes of the EEPROM as a listing in FILE (a table file)");
    dump->add_option("FILE", options.path, "the file to write, used as given")->required();
    dump->callback([&] { options.command = CliCommand::Dump; });

    CLI::App* restore = app.add_subcommand(
        "restore-defaults", "restore the chip's defaults (asks first); prints nothing, the exit status tells");
    // The variant is compared as text before it is converted, so "0512" is refused although it has
    // the value 512.
    restore->add_option("512|1024", options.restoreBytes, "512 or 1024: the two restore variants")
        ->required()
        ->check(ExactlyOneOf("", {512, 1024}));
    restore->callback([&] { options.command = CliCommand::RestoreDefaults; });

    app.add_subcommand("clear-lower-3k", "fill the EEPROM from 0x0400 to 0x0FFF with 0xFF (asks first)")
        ->callback([&] { options.command = CliCommand::ClearLower3k; });

    app.add_subcommand("info", "what the chip says of itself through the standard HCI commands: its HCI and LMP "
                               "versions, its manufacturer and its device address; nothing is written")
        ->callback([&] { options.command = CliCommand::Info; });

    AddProgramCommand(app, options);
    CLI::App* pool = app.add_subcommand(
        "pool", "print how many addresses the pool POOL has left and the last one handed out; "
                "pool create URI --first A --last B sets up a block in a PostgreSQL database");
    // Not marked as required, because "pool create URI" must pass without a POOL of its own. Both
    // positionals store into options.poolPath.
    pool->add_option("POOL", options.poolPath,
                     "the pool file (first and last address of the block), or a PostgreSQL connection URI "
                     "(postgresql://...)");
    // "pool create" is also a use of pool, so both callbacks run. The test keeps PoolCreate if the
    // inner callback came first; if it comes second, it overwrites Pool. The result is the same in
    // either order.
    pool->callback([&] {
        if (options.command != CliCommand::PoolCreate)
            options.command = CliCommand::Pool;
    });
    CLI::App* create = pool->add_subcommand(
        "create", "set up the block FIRST to LAST in the database at URI, its tables created when missing; "
                  "run again, it changes nothing (or moves --last)");
    create->add_option("URI", options.poolPath, "a PostgreSQL connection URI, postgresql://[USER@][HOST]/DATABASE")
        ->required();
    create->add_option("--first", options.blockFirst, "the block's first address, XX:XX:XX:XX:XX:XX")
        ->required()
        ->option_text("A");
    create->add_option("--last", options.blockLast, "the block's last address, XX:XX:XX:XX:XX:XX")
        ->required()
        ->option_text("B");
    create->callback([&] { options.command = CliCommand::PoolCreate; });
    AddReportCommand(app, options);

    // Stands after the last command has been added; one added further down would miss this heading
    // in the help.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        sub->group("Commands");

    // The common end of the refusals worded in this function. It returns Exit, so that a caller
    // can leave with a single return statement after the message, the JSON and the status are
    // done.
    const auto refuse = [&](const std::string& reason) {
        std::fprintf(stderr, "%s\nRun with --help for more information.\n", reason.c_str());
        if (WantsJson(argc, argv))
            PrintRefusalJson(reason);
        exitStatus = static_cast<int>(ProcedureResult::Refused);
        return ParseOutcome::Exit;
    };
    // Checked before the parse, which could otherwise succeed with the wrong value: in "--port=
    // dump" the command would become the port.
    const std::string emptyValue = EmptyOptionValue(argc, argv);
    if (!emptyValue.empty())
        return refuse(emptyValue);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& success) {
        // CLI11 throws Success for --help and --version, and exit prints their text and returns 0.
        // Success derives from ParseError, so this handler has to stand before the one for errors.
        exitStatus = app.exit(success);
        return ParseOutcome::Exit;
    } catch (const CLI::ParseError& error) {
        // Asked first, so that a misspelt command is named as such before the message that a
        // command is needed, or one about an option, can take its place.
        const std::string command = UnknownCommand(app, argc, argv);
        if (!command.empty())
            return refuse(command);
        // Reached when no word stood in the command's place. The test relies on the wording of
        // CLI11's message; an error that does not speak of a subcommand goes on to the next check.
        if (app.get_subcommands().empty() && std::string(error.what()).find("subcommand") != std::string::npos)
            return refuse("A command is needed; talvik-cli --help lists the commands");
        const std::string unknown = UnknownDashWord(app, argc, argv);
        if (!unknown.empty())
            return refuse(unknown);
        // exit is called here to print CLI11's own message. The code it returns is dropped in
        // favour of Refused, so a usage error ends with the same status whether refuse or CLI11
        // worded it.
        app.exit(error);
        if (WantsJson(argc, argv))
            PrintRefusalJson(error.what());
        exitStatus = static_cast<int>(ProcedureResult::Refused);
        return ParseOutcome::Exit;
    }
    // Has to come before the test below, which reads it to decide whether a link was given.
    options.bSimulate = simulate->count() > 0;
    // The environment stands in for what the command line leaves out, never over it.
    if (options.port.empty() && !options.bUsb && !options.bSimulate)
        options.port = FromEnvironment("TALVIK_PORT");
    const std::string baudText = FromEnvironment("TALVIK_BAUD");
    // A speed on the command line wins, and TALVIK_BAUD is then not even checked.
    if (baud->count() == 0 && !baudText.empty()) {
        // The validator takes its text by a reference it may write to, so it works on a copy and
        // baudText stays as it was read.
        std::string checked = baudText;
        const std::string refused = ExactlyOneOf("", Speeds())(checked);
        if (!refused.empty())
            return refuse("TALVIK_BAUD: " + refused);
        // stoul cannot fail here: the text has just been found equal to one of the listed speeds
        // in decimal digits.
        options.baud = static_cast<std::uint32_t>(std::stoul(baudText));
    }
    return ParseOutcome::Run;
}
