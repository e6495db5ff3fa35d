/*
 * Creates on disk the files, links and folders that serve as bad tables and bad ports, and pairs
 * each path with the message expected for it. The two Make functions fill the folder they are
 * given and return rows that tests pick by index, so the rows must keep the order of the name
 * arrays in the header. The rows hold paths only, so the folder has to outlive their use.
 */
#include "tests/robustness/BadInputs.h"

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/CTempFolder.h"

namespace {

constexpr off_t HUNDRED_MB = 100LL * 1024 * 1024;
constexpr std::size_t MILLION = 1000000;
const char* const AS_ROOT = "root reads a file whatever its permission bits say";

// ftruncate sets the length without writing data, so the file is made at once and reads as zeros.
// If that fails the file is removed again; the path is returned either way.
std::string SparseFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (::ftruncate(fd, size) != 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    return path;
}

// The start is given with its length of 10, since its zero bytes would otherwise end the string
// early. With 16 rounds of 256 values the content comes to 4106 bytes.
std::string BinaryContent()
{
    // An executable's start, then every byte value.
    std::string content("\x7F" "ELF\x02\x01\x01\0\0\0", 10);
    for (int round = 0; round < 16; ++round)
        for (int b = 0; b < 256; ++b)
            content.push_back(static_cast<char>(b));
    return content;
}

} // namespace

bool PermissionsDoNotBind()
{
    // The effective user counts here, as it is the one whose rights decide when a file is opened.
    return ::geteuid() == 0;
}

std::vector<CBadTable> MakeBadTables(const CTempFolder& folder)
{
    namespace fs = std::filesystem;
    const std::string unreadable = folder.Write("unreadable.txt", "0000 12 34\n");
    ::chmod(unreadable.c_str(), 0);
    const std::string loopA = folder.Path("loop-a.txt");
    const std::string loopB = folder.Path("loop-b.txt");
    // A symlink may name a target that does not exist yet, so the first link can be made before
    // the second. Opening either one then goes round in circles until the system gives up.
    fs::create_symlink(loopB, loopA);
    fs::create_symlink(loopA, loopB);
    const std::string subfolder = folder.Path("a-folder");
    fs::create_directory(subfolder);

    return {
        {BAD_TABLE_NAMES[0], folder.Write("program.bin", BinaryContent()), FORMAT_WRONG, nullptr},
        {BAD_TABLE_NAMES[1], SparseFile(folder.Path("huge.txt"), HUNDRED_MB),
         "The EEPROM table file is longer than 4 MB, far beyond any table (a 64K dump is about 300 KB)!\n"
         "Nothing was loaded.",
         nullptr},
        {BAD_TABLE_NAMES[2], subfolder, COULD_NOT_OPEN, nullptr},
        {BAD_TABLE_NAMES[3], unreadable, COULD_NOT_OPEN, PermissionsDoNotBind() ? AS_ROOT : nullptr},
        {BAD_TABLE_NAMES[4], loopA, COULD_NOT_OPEN, nullptr},
        {BAD_TABLE_NAMES[5], folder.Write("long-line.txt", "0000 " + std::string(MILLION, 'Z') + "\n"),
         FORMAT_WRONG, nullptr},
        {BAD_TABLE_NAMES[6], "/dev/zero", COULD_NOT_OPEN, nullptr},
    };
}

std::vector<CBadPort> MakeBadPorts(const CTempFolder& folder)
{
    std::filesystem::create_directory(folder.Path("port-folder"));
    // The file and /dev/null can be opened but are no terminals, so they share this ending. The
    // folder already fails in the open itself and carries the system's own cause.
    const std::string notATerminal = " Fail!\nNot a serial port: the path names no terminal device";
    const std::string file = folder.Write("not-a-port", "not a serial port\n");
    const std::string portFolder = folder.Path("port-folder");
    return {
        {BAD_PORT_NAMES[0], file, "Open " + file + notATerminal},
        {BAD_PORT_NAMES[1], "/dev/null", "Open /dev/null" + notATerminal},
        {BAD_PORT_NAMES[2], portFolder, "Open " + portFolder + " Fail!\nIs a directory"},
    };
}
