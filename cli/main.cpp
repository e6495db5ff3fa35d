#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/CCliOptions.h"
#include "cli/CCliSession.h"
#include "cli/CliJson.h"
#include "cli/Terminal.h"
#include "operator/CInterruptRequest.h"
#include "operator/InterruptSignals.h"
#include "operator/StandardDescriptors.h"

namespace {

// The name template and the station go to the chip and into the records as
// UTF-8 on every system; paths stay in the form the system's files take.
void TakeTextAsUtf8(int argc, char** argv, CCliOptions& options)
{
    std::vector<std::string> words = ArgumentsAsUtf8(argc, argv);
    if (words == std::vector<std::string>(argv, argv + argc))
        return;
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    CCliOptions utf8;
    int ignored = 0;
    if (ParseCliOptions(argc, pointers.data(), utf8, ignored, HelpColumns()) == ParseOutcome::Run) {
        options.nameTemplate = utf8.nameTemplate;
        options.station = utf8.station;
    }
}

} // namespace

int main(int argc, char** argv)
{
    OpenMissingStandardDescriptors();
    CCliOptions options;
    int exitStatus = 0;
    if (ParseCliOptions(argc, argv, options, exitStatus, HelpColumns()) == ParseOutcome::Exit)
        return exitStatus;
    TakeTextAsUtf8(argc, argv, options);
    // SIGINT, SIGTERM and SIGHUP stop the run after the command on the line; a second SIGINT at once.
    CInterruptRequest interrupt;
    const bool json = options.bJson;
    CInterruptSignals signals(
        interrupt,
        [](int signal) {
            std::fprintf(stderr, "%s: stopping after the command on the line (SIGINT again ends at once)\n",
                         InterruptName(signal).c_str());
        },
        [json]() -> std::string {
            if (!json)
                return {};
            CJson fields = {{"interrupted", "SIGINT"}, {"exit", InterruptExitStatus(SIGINT)},
                            {"error", "Interrupted again: ended at once"}};
            return OutcomeJson(ProcedureResult::Interrupted, {}, fields).dump() + "\n";
        });
    int status = 0;
    {
        CCliSession session(options, &interrupt);
        status = session.Run();
    }
    // The result is on standard output only once it is closed without an error.
    if (std::fclose(stdout) != 0 && status == 0) {
        std::fputs("Writing the standard output failed: the result was lost\n", stderr);
        return 1;
    }
    return status;
}
