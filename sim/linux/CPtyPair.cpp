/*
 * Owns both ends of a pseudo-terminal. Open makes the master, then opens the slave and holds it,
 * so the master sees no hang-up when another program closes its own slave descriptor. Close resets
 * everything, and TakeFrom moves an open pair between objects.
 */
#include "sim/CPtyPair.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool Fail(std::string* error, const char* what)
{
    if (error)
        *error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

} // namespace

CPtyPair::~CPtyPair()
{
    Close();
}

bool CPtyPair::Open(std::string* error)
{
    Close();
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_master < 0)
        return Fail(error, "posix_openpt");
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        // Reported before Close, whose own calls could overwrite errno.
        Fail(error, "cannot unlock the pseudo-terminal");
        Close();
        return false;
    }
    m_slavePath = name;
    m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        Fail(error, "cannot open the slave");
        Close();
        return false;
    }
    struct termios settings {};
    if (tcgetattr(m_slave, &settings) == 0) {
        // Raw mode passes binary bytes through unchanged and without echo. If the settings cannot
        // be read, Open still succeeds.
        cfmakeraw(&settings);
        settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
        settings.c_cflag |= CLOCAL | CREAD;
        cfsetspeed(&settings, B115200);
        tcsetattr(m_slave, TCSANOW, &settings);
    }
    return true;
}

void CPtyPair::ReleaseExclusive() const
{
    // The exclusive flag belongs to the terminal, not to the descriptor that set it, so it can be
    // cleared through this one.
    if (m_slave >= 0)
        ioctl(m_slave, TIOCNXCL);
}

void CPtyPair::Close()
{
    if (m_slave >= 0)
        close(m_slave);
    if (m_master >= 0)
        close(m_master);
    m_slave = -1;
    m_master = -1;
    m_slavePath.clear();
}

void CPtyPair::TakeFrom(CPtyPair& other)
{
    Close();
    m_master = other.m_master;
    m_slave = other.m_slave;
    m_slavePath = std::move(other.m_slavePath);
    // Ownership has moved; without this the destructor of other would close the descriptors now in
    // use here.
    other.m_master = -1;
    other.m_slave = -1;
    other.m_slavePath.clear();
}
