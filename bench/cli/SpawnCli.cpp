/*
 * Starts a program as a child process and measures it from the spawn to its exit. RunCli hands its
 * arguments to RunProcess with the path from CliPath, which is fixed at compile time, and keeps
 * only whether the run ended well.
 */
#include "bench/cli/SpawnCli.h"

#include <chrono>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

} // namespace

CProcessRun RunProcess(const std::string& path, std::vector<std::string> arguments)
{
    CProcessRun run;
    arguments.insert(arguments.begin(), path);
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    // posix_spawn finds the end of the arguments by this null pointer. The pointers before it lead
    // into the strings of arguments, which must stay unchanged until the spawn.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const bool spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned)
        return run;
    int status = 0;
    rusage usage {};
    // wait4 reaps the child and fills usage for this child alone, where getrusage with
    // RUSAGE_CHILDREN would add up the children waited for so far.
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

const char* CliPath()
{
    return TALVIK_CLI_PATH;
}

bool RunCli(std::vector<std::string> arguments)
{
    return RunProcess(CliPath(), std::move(arguments)).ok;
}
