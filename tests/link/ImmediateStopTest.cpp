// What an immediate stop (a second SIGINT) still does before the process ends:
// the exclusive flag of a held terminal given back, the noted file removed,
// and nothing of what was released or forgotten before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "operator/ImmediateStop.h"
#include "tests/support/CTempFolder.h"

namespace {

// A pseudo-terminal's two ends, the far one made exclusive as the serial port does.
class CExclusiveTerminal {
public:
    CExclusiveTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave >= 0)
            ::ioctl(m_slave, TIOCEXCL);
    }
    ~CExclusiveTerminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    int Descriptor() const { return m_slave; }
    int Exclusive() const
    {
        int flag = -1;
        ::ioctl(m_slave, TIOCGEXCL, &flag);
        return flag;
    }

private:
    int m_master = -1;
    int m_slave = -1;
};

TEST(ImmediateStopTest, GivesBackTheHeldPortAndRemovesTheNotedFile)
{
    CImmediateStop& stop = CImmediateStop::Instance();
    CExclusiveTerminal terminal;
    ASSERT_EQ(terminal.Exclusive(), 1);
    CTempFolder folder;
    const std::string temporary = folder.Write(".dump.txt.tmp", "half a listing");
    ASSERT_TRUE(stop.HoldPort(terminal.Descriptor()));
    ASSERT_TRUE(stop.RemoveOnStop(temporary.c_str()));
    // One file at a time: a second is not taken over the first.
    EXPECT_FALSE(stop.RemoveOnStop(folder.Path("other.tmp").c_str()));

    stop.Run();
    EXPECT_EQ(terminal.Exclusive(), 0);
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST(ImmediateStopTest, LeavesWhatWasReleasedOrForgotten)
{
    CImmediateStop& stop = CImmediateStop::Instance();
    CExclusiveTerminal terminal;
    CTempFolder folder;
    const std::string listing = folder.Write("dump.txt", "the listing, renamed into place");
    ASSERT_TRUE(stop.HoldPort(terminal.Descriptor()));
    stop.ReleasePort(terminal.Descriptor());
    ASSERT_TRUE(stop.RemoveOnStop(listing.c_str()));
    stop.Forget();

    stop.Run();
    EXPECT_EQ(terminal.Exclusive(), 1);
    EXPECT_TRUE(std::filesystem::exists(listing));
}

TEST(ImmediateStopTest, PathTooLongForItsPlaceIsNotNoted)
{
    const std::string path(CImmediateStop::PATH_SIZE, 'x');
    EXPECT_FALSE(CImmediateStop::Instance().RemoveOnStop(path.c_str()));
}

} // namespace
