/*
 * Runs the tool as a child process with redirected standard streams and returns what it printed
 * and how it ended. RunCli() opens a channel for each stream, and posix_spawn puts the child's
 * ends on descriptors 0 to 2. The test then closes its own copies of those ends, since an output
 * stream ends only when no writer is left. One poll loop collects both outputs, sends the
 * requested signals and keeps the time limits until both streams have ended; after that the child
 * is reaped. A run that cannot be set up or started returns the default result with status -1.
 */
#include "tests/cli/CCliProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

// A run that hangs is ended, so the test fails instead of blocking the suite.
constexpr auto RUN_LIMIT = std::chrono::seconds(40);

// One end for the child, one for the test: a pipe or a raw pseudo-terminal.
struct CChannel {
    // -1 stands for no descriptor: CloseEnd() skips it and poll() ignores it.
    int child = -1;
    int test = -1;
};

bool OpenPipe(CChannel& channel, bool childReads)
{
    int fds[2];
    // The child must not inherit the originals: holding the test's end of its own input, it would
    // never see that input end. The copies made by dup2 do not carry the close-on-exec flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    channel.child = childReads ? fds[0] : fds[1];
    channel.test = childReads ? fds[1] : fds[0];
    return true;
}

bool OpenTerminal(CChannel& channel, int columns = 0)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The other side can be opened only after grantpt() and unlockpt(), so the order counts.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return false;
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return false;
    // Raw, so the text arrives as written: no echo, no CR added to line feeds.
    termios settings {};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    settings.c_lflag |= ICANON; // an answer is read as a line
    tcsetattr(slave, TCSANOW, &settings);
    if (columns > 0) {
        winsize size {};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(slave, TIOCSWINSZ, &size);
    }
    channel.child = slave;
    channel.test = master;
    return true;
}

// Resets the descriptor, so closing twice does no harm and the main loop can see that a stream is
// finished.
void CloseEnd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Appends what is waiting; false once the other side is gone (EOF, or EIO on a terminal).
bool Drain(int fd, std::string& into)
{
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

} // namespace

CCliResult RunCli(const std::vector<std::string>& arguments, const CCliStreams& streams)
{
    CCliResult result;
    CChannel input;
    CChannel output;
    CChannel error;
    bool opened = (streams.bInputTerminal ? OpenTerminal(input) : OpenPipe(input, true)) &&
                  (streams.bErrorTerminal ? OpenTerminal(error, streams.terminalColumns) : OpenPipe(error, false));
    if (streams.outputPath.empty()) {
        opened = opened && OpenPipe(output, false);
    } else {
        // output.test stays -1 in this case, so the loop below follows standard error alone and
        // result.out stays empty.
        output.child = open(streams.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        opened = opened && output.child >= 0;
    }
    if (!opened)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.child, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.child, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.child, STDERR_FILENO);
    // Comes after the dup2 actions, because they run in the order added and would open descriptor
    // 2 again.
    if (streams.bErrorClosed)
        posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    if (!streams.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, streams.folder.c_str());
    std::vector<std::string> words = arguments;
    // TALVIK_TEST_CLI: a copy elsewhere, for a user who cannot reach the build folder.
    const char* const copy = std::getenv("TALVIK_TEST_CLI");
    // Put in front first, so that the wrapper inserted next lands ahead of it: wrapper words, tool
    // path, arguments.
    words.insert(words.begin(), copy != nullptr && *copy != '\0' ? copy : TALVIK_CLI_PATH);
    words.insert(words.begin(), streams.wrapper.begin(), streams.wrapper.end());
    // Holds pointers into the strings of words, which therefore must not change from here until
    // the spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Makes no search through PATH, so the first word, a wrapper's included, has to be a path.
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    CloseEnd(input.child);
    CloseEnd(output.child);
    CloseEnd(error.child);
    if (!spawned) {
        CloseEnd(input.test);
        CloseEnd(output.test);
        CloseEnd(error.test);
        return result;
    }

    if (!streams.input.empty() && write(input.test, streams.input.data(), streams.input.size()) < 0)
        result.err = "(input not written)";
    // A terminal stays open, as a person's would; a pipe ends with its text.
    if (!streams.bInputTerminal)
        CloseEnd(input.test);

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + RUN_LIMIT;
    const bool killing = streams.killAfterMs >= 0;
    const auto killAt = start + std::chrono::milliseconds(streams.killAfterMs);
    // Starts as true when there is nothing to send, which also keeps an empty signalWhen from
    // being called.
    bool signalled = streams.signals.empty() || !streams.signalWhen;
    while (output.test >= 0 || error.test >= 0) {
        pollfd fds[2] = {{output.test, POLLIN, 0}, {error.test, POLLIN, 0}};
        const auto now = std::chrono::steady_clock::now();
        // Sleeps 200 ms at most and less when the kill is nearer: with 150 ms left it waits 150,
        // and once the time has passed 0.
        const int waitMs = killing ? static_cast<int>(std::clamp<long long>(
                                         std::chrono::duration_cast<std::chrono::milliseconds>(killAt - now).count(),
                                         0, 200))
                                   : 200;
        // While a signal is pending the wait shrinks to 10 ms, so that signalWhen is asked often.
        const int ready = poll(fds, 2, signalled ? waitMs : std::min(waitMs, 10));
        if (std::chrono::steady_clock::now() > deadline || (killing && std::chrono::steady_clock::now() >= killAt)) {
            kill(pid, SIGKILL);
            break;
        }
        if (!signalled && streams.signalWhen()) {
            signalled = true;
            for (std::size_t i = 0; i < streams.signals.size(); ++i) {
                if (i > 0)
                    usleep(static_cast<useconds_t>(streams.signalGapMs) * 1000);
                kill(pid, streams.signals[i]);
            }
        }
        if (ready <= 0)
            continue;
        // A hang-up sets revents too, so text the child left behind is still read before the end
        // is closed.
        if (fds[0].revents && !Drain(output.test, result.out))
            CloseEnd(output.test);
        if (fds[1].revents && !Drain(error.test, result.err))
            CloseEnd(error.test);
    }
    CloseEnd(input.test);
    CloseEnd(output.test);
    CloseEnd(error.test);

    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, SIGKILL from above included, has no exit code and reports -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
