#include "operator/InterruptSignals.h"

namespace {

// The POSIX numbers on every system, so a tool ends with the same status everywhere.
constexpr int SIGNAL_HANGUP = 1;
constexpr int SIGNAL_INTERRUPT = 2;
constexpr int SIGNAL_TERMINATE = 15;

} // namespace

int InterruptExitStatus(int signal)
{
    return 128 + signal;
}

std::string InterruptName(int signal)
{
    switch (signal) {
    case SIGNAL_INTERRUPT:
        return "SIGINT";
    case SIGNAL_TERMINATE:
        return "SIGTERM";
    case SIGNAL_HANGUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}
