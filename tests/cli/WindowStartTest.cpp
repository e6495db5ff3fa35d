// The window's start as a process: what it refuses before anything is opened
// for writing, and that its own files never take a standard descriptor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/cli/CCliProcess.h"
#include "tests/support/CTempFolder.h"

#ifdef TALVIK_WINDOW_PATH
namespace {

namespace fs = std::filesystem;

// The window started in place of the command-line tool, with the given arguments.
CCliStreams AsWindow()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TALVIK_WINDOW", TALVIK_WINDOW_PATH, 1);
    CCliStreams streams;
    streams.wrapper = {"/bin/sh", "-c", "shift; exec \"$TALVIK_WINDOW\" \"$@\"", "sh"};
    return streams;
}

struct CSameFileCase {
    const char* name;
    bool throughSymlink; // the trace names the image through a symlink
};

class WindowSameFileTest : public ::testing::TestWithParam<CSameFileCase> {};

TEST_P(WindowSameFileTest, TraceOnTheImageIsRefusedAndTheImageStays)
{
    CTempFolder folder;
    const std::string image = folder.Write("chip.img", std::string(64, '\x5A'));
    std::string trace = image;
    if (GetParam().throughSymlink) {
        trace = folder.Path("trace.bin");
        fs::create_symlink(image, trace);
    }
    const CCliResult result = RunCli({"--simulate=" + image, "--trace", trace}, AsWindow());
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_NE(result.err.find("the trace and the simulated chip's image are the same file, " + image +
                              ": nothing was done"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadWholeFile(image), std::string(64, '\x5A'));
}

INSTANTIATE_TEST_SUITE_P(Names, WindowSameFileTest,
                         ::testing::Values(CSameFileCase{"SamePath", false}, CSameFileCase{"ThroughASymlink", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With standard error closed at start, the window puts the null device there
// before anything of its own can take the number (the trace would receive its
// messages). Its descriptor 2 is looked at from outside once the trace exists:
// before that, the loader may hold a library on that number for a moment.
TEST(WindowStartTest, ClosedStandardErrorIsTheNullDevice)
{
    CTempFolder folder;
    const std::string trace = folder.Path("trace.bin");
    CCliStreams streams = AsWindow();
    streams.bErrorClosed = true;
    streams.wrapper = {"/bin/sh", "-c",
                       "trace=$1; shift 2; \"$TALVIK_WINDOW\" \"$@\" & pid=$!; tries=0;"
                       " while { [ ! -e \"$trace\" ] || [ ! -e /proc/$pid/fd/2 ]; } && [ $tries -lt 200 ];"
                       " do sleep 0.1; tries=$((tries + 1)); done;"
                       " readlink /proc/$pid/fd/2; kill -TERM $pid; wait $pid",
                       "sh", trace};
    const CCliResult result = RunCli({"--trace", trace}, streams);
    EXPECT_EQ(result.out, "/dev/null\n");
    EXPECT_EQ(result.exitStatus, 143);
}

} // namespace
#endif
