/*
 * Runs the simulator as a separate program and judges it from outside: by its first output line,
 * its symbolic link, its answers on the line and its exit status. SimProcess starts it and owns
 * both the process and the reading end of the pipe. A test reads the first output line before
 * anything else and ends by collecting the exit status with StopWith or Wait.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/sim/CRawClient.h"
#include "tests/support/CTempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = CRawClient::Bytes;

// talvik-sim started with its standard output on a pipe.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> arguments)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        // Goes in before the pointers are gathered, since inserting may move the strings that argv
        // points into.
        arguments.insert(arguments.begin(), TALVIK_SIM_PATH);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, TALVIK_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its copy of the writing end, or fgets would never see the end of the
        // output once the child has exited.
        close(pipeFds[1]);
        m_output = fdopen(pipeFds[0], "r");
    }

    ~SimProcess()
    {
        // Only a child not yet collected is killed and reaped here, as when an ASSERT ends the
        // test early.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output)
            fclose(m_output);
    }

    std::string ReadLine()
    {
        char line[512] = {};
        if (!m_output || !fgets(line, sizeof line, m_output))
            return {};
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // Sends the signal and answers the exit status (-1 when it did not exit normally).
    int StopWith(int signal)
    {
        kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Forgets the reaped pid, so the destructor cannot signal another process that was given
        // the same number.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int Wait()
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
};

TEST(SimExecutable, PrintsThePortServesFaultsAndEndsOnSignal)
{
    const CTempFolder folder;
    const fs::path link = folder.Path("ttySIM");
    SimProcess sim({"--link", link.string(), "--restore-delay", "0", "--fault",
                    "status:opcode=0xFC29:value=0x0C:times=1"});
    const std::string path = sim.ReadLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    EXPECT_EQ(fs::read_symlink(link), path);

    CRawClient client(link.string());
    const Bytes read = {0x29, 0xFC, 0x03, 0x00, 0x00, 0x02};
    // With times=1 only the first read gets status 0x0C. The same read then succeeds with L = 9:
    // packets, two opcode bytes, status, two address bytes, n and two data bytes.
    EXPECT_EQ(client.Exchange(read), (Bytes{0x04, 0x0E, 0x04, 0x01, 0x29, 0xFC, 0x0C}));
    EXPECT_EQ(client.Exchange(read), (Bytes{0x04, 0x0E, 0x09, 0x01, 0x29, 0xFC, 0x00, 0x00, 0x00, 0x02, 0xC0, 0xFF}));
    EXPECT_EQ(client.Exchange({0x2B, 0xFC, 0x00}), (Bytes{0x04, 0x0E, 0x04, 0x01, 0x2B, 0xFC, 0x00}));

    EXPECT_EQ(sim.StopWith(SIGTERM), 0);
    // symlink_status looks at the link itself; following it would make a dangling link look gone
    // as well.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link goes with the chip";
}

TEST(SimExecutable, RefusesABadFault)
{
    SimProcess sim({"--fault", "explode:index=1"});
    // An empty string here means the output ended without a line.
    EXPECT_EQ(sim.ReadLine(), "");
    EXPECT_NE(sim.Wait(), 0);
}

} // namespace
