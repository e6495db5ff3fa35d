#include <cstdio>

#include "cli/CCliOptions.h"
#include "cli/CCliSession.h"
#include "cli/Terminal.h"

int main(int argc, char** argv)
{
    OpenMissingStandardDescriptors();
    CCliOptions options;
    int exitStatus = 0;
    if (ParseCliOptions(argc, argv, options, exitStatus) == ParseOutcome::Exit)
        return exitStatus;
    int status = 0;
    {
        CCliSession session(options);
        status = session.Run();
    }
    // The result is on standard output only once it is closed without an error.
    if (std::fclose(stdout) != 0 && status == 0) {
        std::fputs("Writing the standard output failed: the result was lost\n", stderr);
        return 1;
    }
    return status;
}
