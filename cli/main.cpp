#include "cli/CCliOptions.h"
#include "cli/CCliSession.h"

int main(int argc, char** argv)
{
    CCliOptions options;
    int exitStatus = 0;
    if (ParseCliOptions(argc, argv, options, exitStatus) == ParseOutcome::Exit)
        return exitStatus;
    CCliSession session(options);
    return session.Run();
}
