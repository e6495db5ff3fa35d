// talvik-soak: random operations through the core procedures against the
// simulated chip while it plays random faults; non-zero exit on any violation.
#include <CLI/CLI.hpp>

#include "tests/soak/CSoakRunner.h"

int main(int argc, char** argv)
{
    CSoakSettings settings;
    CLI::App app{"Drives random operations through the core procedures against the simulated chip while it "
                 "injects random faults, and checks every outcome."};
    app.add_option("--ops", settings.ops, "how many operations (default 500)")->check(CLI::PositiveNumber);
    app.add_option("--random-state", settings.randomState, "start value of the random generator (default 1)");
    app.add_option("--report", settings.reportPath, "also write the figures into FILE");
    app.add_flag("--quick", settings.bQuick, "leave out the faults that make a command wait for its time-out");
    CLI11_PARSE(app, argc, argv);
    CSoakRunner runner(settings);
    return runner.Run();
}
