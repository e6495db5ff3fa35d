// A stop asked while a procedure runs: the command on the line is finished,
// the next is never sent, and no failure is told for what was not tried.
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>

#include "operator/CProgress.h"
#include "procedures/DumpEeprom.h"
#include "procedures/RestoreDefaults.h"
#include "procedures/WriteTable.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"

namespace {

// Asks for the stop as soon as the first command has moved the bar, as a signal would arrive then.
class CStoppingProgress : public CProgress {
public:
    explicit CStoppingProgress(CInterruptRequest& request) : m_request(request) {}
    void SetRange(int low, int) override { m_low = low; }
    void SetPos(int pos) override
    {
        if (pos > m_low)
            m_request.Request(15);
    }

private:
    CInterruptRequest& m_request;
    int m_low = 0;
};

struct CStopCase {
    const char* name;
    std::function<ProcedureResult(const CProcedureContext&, const std::string& dumpPath)> run; // dumpPath: in the test's own folder
    std::size_t commands; // sent in all: those before the stop and the one on the line
};
void PrintTo(const CStopCase& c, std::ostream* os) { *os << c.name; }

class InterruptTest : public CProcedureTest, public ::testing::WithParamInterface<CStopCase> {};

TEST_P(InterruptTest, StopsAfterTheCommandOnTheLine)
{
    CInterruptRequest request;
    CStoppingProgress progress(request);
    const CProcedureContext ctx{m_op, progress, CLinkSettings{LINK_UART, m_chip->SlavePath(), 115200}, nullptr,
                                &request};
    const CTempFolder folder;
    EXPECT_EQ(GetParam().run(ctx, folder.Path("interrupted-dump.txt")), ProcedureResult::Interrupted);
    EXPECT_EQ(m_chip->CommandCount(), GetParam().commands);
    for (const std::string& message : Messages())
        EXPECT_EQ(message.find("ail!"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, InterruptTest,
    ::testing::Values(
        CStopCase{"Dump",
                  [](const CProcedureContext& ctx, const std::string& path) {
                      const ProcedureResult result = DumpEepromToFile(ctx, path, 1);
                      EXPECT_FALSE(std::filesystem::exists(path));
                      return result;
                  },
                  1},
        CStopCase{"WriteTable",
                  [](const CProcedureContext& ctx, const std::string&) {
                      return WriteTable(ctx, std::string(480, 'A'), 2, nullptr);
                  },
                  1},
        CStopCase{"Clear", [](const CProcedureContext& ctx, const std::string&) { return ClearLower3k(ctx, nullptr); },
                  2},
        CStopCase{"Restore",
                  [](const CProcedureContext& ctx, const std::string&) { return RestoreDefaults(ctx, true); }, 1}),
    CaseName);

} // namespace
