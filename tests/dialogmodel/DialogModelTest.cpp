// The window's decisions without a toolkit: a recording view, the simulated chip behind the port list.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "app/model/CDialogModel.h"
#include "app/model/ControlIds.h"
#include "ports/CFixedPortSource.h"
#include "version/VersionText.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CTempFolder.h"

namespace {

// Records what the model asks of its view; work posted back runs when the test pumps.
class CRecordingView : public CDialogView {
public:
    // Notes the ids in the order they come, repeats included; tests search the list instead of
    // comparing it whole.
    void ControlChanged(int id) override { changed.push_back(id); }
    void VerdictChanged() override { ++verdictChanges; }
    void BusyChanged() override { ++busyChanges; }
    // Plays the user from the chosen queue, one entry per call. A path is handed back as the
    // choice; an empty entry or an empty queue is a cancelled dialog, which returns false and
    // leaves path untouched.
    bool ChooseFile(const std::string& title, std::string& path) override
    {
        titles.push_back(title);
        if (chosen.empty() || !chosen.front()) {
            if (!chosen.empty())
                chosen.pop_front();
            return false;
        }
        path = *chosen.front();
        chosen.pop_front();
        return true;
    }
    // May be called from a worker thread, hence the lock. The work is only queued here; it runs on
    // the test's thread once PumpUntil takes it out.
    void PostToWindow(std::function<void()> change) override
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(change));
        m_wake.notify_all();
    }

    // Runs what was posted until done() holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& done)
    {
        // One deadline for the whole call, not for each piece of work, so a steady stream of
        // posted work does not extend the wait for the next one.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // done() is asked before any waiting, so a condition that already holds returns at once
        // and leaves queued work where it is.
        while (!done()) {
            std::function<void()> next;
            {
                std::unique_lock lock(m_mutex);
                // With a predicate, wait_until returns false only if the deadline has passed and
                // the queue is still empty; a spurious wake-up goes back to waiting.
                if (!m_wake.wait_until(lock, end, [this] { return !m_posted.empty(); }))
                    return false;
                next = std::move(m_posted.front());
                m_posted.pop_front();
            }
            // Runs after the lock is released. Posted work may itself call PostToWindow, which
            // takes the same non-recursive mutex and would otherwise deadlock.
            next();
        }
        return true;
    }

    // These records are kept without the lock, so the view's other calls have to come on the
    // test's own thread; only m_posted is shared under m_mutex.
    std::vector<int> changed;
    int verdictChanges = 0;
    int busyChanges = 0;
    std::vector<std::string> titles;
    // Answers for the file dialog, first in, first out; std::nullopt stands for Cancel.
    std::deque<std::optional<std::string>> chosen;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
};

// Puts a model between the recording view and a fixed list of ports. The model is handed the view
// and the ports, so both are declared before it and outlive it.
class DialogModelTest : public CProcedureTest {
protected:
    void SetUp() override
    {
        CProcedureTest::SetUp();
        // COM1 stands in the middle, so a default picked by position, first or last, would not
        // pass for one picked by name.
        m_ports = std::make_unique<CFixedPortSource>(
            std::vector<CPortEntry>{{"ttyS0", "/dev/ttyS0"}, {"COM1", "/dev/com1"}, {"ttyUSB0", "/dev/ttyUSB0"}});
        m_model = std::make_unique<CDialogModel>(m_view, m_op, m_progress, *m_ports);
        // The defaults the tests rely on, such as the selected port and the speed, are set here
        // and not expected from the constructor alone.
        m_model->OnInitDialog();
    }

    void TearDown() override
    {
        // A running operation must end before the model is destroyed, and the model must be gone
        // before the base class tears down what it works with.
        EXPECT_TRUE(WaitIdle());
        m_model.reset();
        CProcedureTest::TearDown();
    }

    bool WaitIdle()
    {
        // Pumping is part of the waiting: work the model posts back gets no other chance to run,
        // so a plain sleep would not do.
        return m_view.PumpUntil([this] { return !m_model->IsWorking(); });
    }

    // Selects the simulated chip's port, as the start option does.
    void UseChip() { m_model->AddPort(m_chip->SlavePath()); }

    // Writes a one-line table, the address 0000 followed by the given characters, and loads it as
    // a user would. The path must be queued before the click, since the file dialog is answered
    // during it and an empty queue means Cancel.
    bool LoadTable(const std::string& characters)
    {
        m_view.chosen.push_back(m_temp.Write("table.txt", "0000 " + characters + "\n"));
        m_model->Click(IDC_SELECT_TABLE_FILE);
        return m_model->m_bTableLoaded;
    }

    CRecordingView m_view;
    std::unique_ptr<CFixedPortSource> m_ports;
    std::unique_ptr<CDialogModel> m_model;
    CTempFolder m_temp;
};

TEST_F(DialogModelTest, StartsWithTheDefaultsOfTheTable)
{
    const CDialogModel& m = *m_model;
    EXPECT_FALSE(m.IsEnabled(IDC_VERIFY));
    EXPECT_FALSE(m.IsEnabled(IDC_WRITE_TABLE));
    EXPECT_TRUE(m.IsEnabled(IDC_DUMP));
    EXPECT_TRUE(m.IsChecked(IDC_RADIO_UART));
    EXPECT_FALSE(m.IsChecked(IDC_RADIO_USB));
    EXPECT_EQ(m.Selection(IDC_COMBO_PORT), 1); // "COM1", whatever its place
    EXPECT_EQ(m.Text(IDC_COMBO_BAUD), "115200");
    EXPECT_EQ(m.Text(IDC_COMBO_E2PROM_SIZE), "4K");
    EXPECT_EQ(m.Text(IDC_EDIT_NAME), "ZORV HS");
    EXPECT_EQ(m.State(IDC_EDIT_NAME).limit, 16);
    EXPECT_EQ(m.Text(IDC_EDIT_READ_MEM_ADDR), "5E00");
    EXPECT_EQ(m.State(IDC_EDIT_READ_MEM_ADDR).limit, 4);
    EXPECT_EQ(m.Text(IDC_EDIT_WRITE_E2PROM_LEN), "01");
    EXPECT_EQ(m.State(IDC_EDIT_WRITE_E2PROM_DATA).limit, 0);
    EXPECT_EQ(m.m_nVerdict, VERDICT_NONE);
    EXPECT_EQ(m.m_linkKind, LINK_UART);
    // The port is the entry's path, /dev/com1, and not the label COM1 shown in the list.
    EXPECT_EQ(m.m_strPort, "/dev/com1");
    EXPECT_EQ(m.m_nBaud, 115200);
    EXPECT_EQ(m_progress.Low(), 0);
    EXPECT_EQ(m_progress.High(), 100);
    EXPECT_EQ(m_progress.Pos(), 0);
    // The view was told of what initialisation changed.
    for (int id : {IDC_VERIFY, IDC_RADIO_UART, IDC_COMBO_PORT, IDC_EDIT_NAME, IDC_COMBO_E2PROM_SIZE})
        EXPECT_NE(std::find(m_view.changed.begin(), m_view.changed.end(), id), m_view.changed.end()) << id;
}

TEST_F(DialogModelTest, WithoutPortsNothingIsSelectedAndThePortIsThePrefix)
{
    const CFixedPortSource none;
    // A view of its own, so what this second model reports does not mix with the records of the
    // fixture's model.
    CRecordingView view;
    CDialogModel model(view, m_op, m_progress, none);
    model.OnInitDialog();
    EXPECT_EQ(model.Selection(IDC_COMBO_PORT), -1);
    EXPECT_EQ(model.m_strPort, PORT_PATH_PREFIX);
}

// In USB mode the lists may still move, but port and speed keep their values; going back to UART
// takes over what the lists then show.
TEST_F(DialogModelTest, UsbKeepsPortAndSpeedAndUartReadsTheListsAfresh)
{
    m_model->Click(IDC_RADIO_USB);
    EXPECT_TRUE(m_model->IsChecked(IDC_RADIO_USB));
    EXPECT_FALSE(m_model->IsChecked(IDC_RADIO_UART));
    EXPECT_FALSE(m_model->IsEnabled(IDC_COMBO_PORT));
    EXPECT_FALSE(m_model->IsEnabled(IDC_COMBO_BAUD));
    EXPECT_EQ(m_model->LinkSettings().kind, LINK_USB);

    // Entry 2 is ttyUSB0. The checks below still find /dev/com1 and 115200, and after the click on
    // UART /dev/ttyUSB0 and 9600.
    m_model->Select(IDC_COMBO_PORT, 2);
    m_model->Select(IDC_COMBO_BAUD, 9); // "9600"
    EXPECT_EQ(m_model->m_strPort, "/dev/com1");
    EXPECT_EQ(m_model->m_nBaud, 115200);
    m_model->Click(IDC_RADIO_UART);
    EXPECT_TRUE(m_model->IsEnabled(IDC_COMBO_PORT));
    EXPECT_EQ(m_model->m_linkKind, LINK_UART);
    EXPECT_EQ(m_model->m_strPort, "/dev/ttyUSB0");
    EXPECT_EQ(m_model->m_nBaud, 9600);
}

TEST_F(DialogModelTest, SelectionChangesSetPortAndSpeed)
{
    struct CCase {
        int index;
        std::int32_t baud;
    };
    // 115200 is the speed at the start, so its row comes last, after other speeds, where it has to
    // be a real change.
    for (const CCase c : {CCase{0, 921600}, CCase{11, 2400}, CCase{3, 115200}}) {
        m_model->Select(IDC_COMBO_BAUD, c.index);
        m_model->OnSelchangeBaud();
        EXPECT_EQ(m_model->m_nBaud, c.baud);
    }
    m_model->Select(IDC_COMBO_PORT, 0);
    m_model->OnSelchangePort();
    EXPECT_EQ(m_model->m_strPort, "/dev/ttyS0");
    // Adding a path that is already listed selects the entry it has instead of appending a second
    // one.
    m_model->AddPort("/dev/ttyUSB0");
    EXPECT_EQ(m_model->State(IDC_COMBO_PORT).entries.size(), 3u); // listed already
    EXPECT_EQ(m_model->m_strPort, "/dev/ttyUSB0");
}

TEST_F(DialogModelTest, VerifyWithoutATableIsRefusedAndSendsNothing)
{
    // A disabled button raises no click.
    m_model->Click(IDC_VERIFY);
    EXPECT_TRUE(Messages().empty());
    // Called directly, past the disabled button, to show that the handler checks for a table
    // itself. This matters after a cancelled file choice, which unloads the table but leaves the
    // button enabled.
    m_model->OnVerifyTable();
    EXPECT_EQ(LastMessage(), PlainBox("Plese select a valid file!", "open file error"));
    EXPECT_FALSE(m_model->IsWorking());
    EXPECT_TRUE(m_chip->Commands().empty());
}

TEST_F(DialogModelTest, ATableLoadEnablesVerifyAndWriteAndShowsThePath)
{
    ASSERT_TRUE(LoadTable("0102**"));
    EXPECT_EQ(m_view.titles.back(), "E2PROM Table File:");
    // Counts the characters after the address, the two asterisks included: 0102** is 6.
    EXPECT_EQ(m_model->m_nTableTextLen, 6);
    EXPECT_TRUE(m_model->IsEnabled(IDC_VERIFY));
    EXPECT_TRUE(m_model->IsEnabled(IDC_WRITE_TABLE));
    EXPECT_EQ(m_model->Text(IDC_STATIC_TABLE_FILE), m_temp.Path("table.txt"));

    // A cancelled choice unloads the table but keeps the buttons.
    m_view.chosen.push_back(std::nullopt);
    m_model->Click(IDC_SELECT_TABLE_FILE);
    EXPECT_FALSE(m_model->m_bTableLoaded);
}

// The second round starts after a pass, so a verdict left standing from the run before would show
// up as PASS where NONE is expected.
TEST_F(DialogModelTest, VerifySetsTheVerdictAndTheResultAndTakesInputAgain)
{
    UseChip();
    const Bytes image = PatternImage(4);
    m_chip->SetEeprom(0, image);
    struct CCase {
        std::string table;
        VerifyVerdict verdict;
    };
    for (const CCase& c : {CCase{TableOf(image), VERDICT_PASS}, CCase{"00", VERDICT_FAIL}}) {
        ASSERT_TRUE(LoadTable(c.table));
        const int changes = m_view.verdictChanges;
        m_model->Click(IDC_VERIFY);
        // Erased at once, the button off and the window locked while the chip is read.
        EXPECT_EQ(m_model->m_nVerdict, VERDICT_NONE);
        EXPECT_FALSE(m_model->IsEnabled(IDC_VERIFY));
        EXPECT_TRUE(m_model->IsInputLocked());
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_model->m_nVerdict, c.verdict) << c.table;
        // One change for erasing the old verdict and one for the new. The erasing is reported in
        // the first round too, when there was none to erase.
        EXPECT_EQ(m_view.verdictChanges, changes + 2);
        EXPECT_TRUE(m_model->IsEnabled(IDC_VERIFY));
        EXPECT_FALSE(m_model->IsInputLocked());
        EXPECT_FALSE(m_model->Text(IDC_STATIC_RESULT).empty());
    }
    // Two rounds, each turning busy once and idle once.
    EXPECT_EQ(m_view.busyChanges, 4);
}

TEST_F(DialogModelTest, ReadRowsFillTheirDataFieldOnlyOnSuccess)
{
    UseChip();
    m_chip->SetEeprom(0x10, {0xAB, 0x0C});
    // The fields are read as hex: two bytes from address 0x10. The result keeps the leading zero
    // of 0x0C, so two bytes always give four digits.
    m_model->EditText(IDC_EDIT_READ_E2PROM_ADDR, "0010");
    m_model->EditText(IDC_EDIT_READ_E2PROM_LEN, "02");
    m_model->Click(IDC_READ_E2PROM);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_model->Text(IDC_EDIT_READ_E2PROM_DATA), "AB0C");

    // A failed read keeps the former text.
    m_model->AddPort("/dev/talvik-no-such-port");
    // The port just added does not exist and is now the selected one, so this read cannot succeed.
    m_model->Click(IDC_READ_E2PROM);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_model->Text(IDC_EDIT_READ_E2PROM_DATA), "AB0C");
    EXPECT_FALSE(Messages().empty());
}

TEST_F(DialogModelTest, ChangeNameSendsTheNameAsLatin1)
{
    UseChip();
    // UTF-8 text of six characters. C3 A4 is one letter with the Latin-1 code E4; E2 82 AC is the
    // euro sign, which Latin-1 lacks, so a question mark takes its place.
    m_model->EditText(IDC_EDIT_NAME, "K\xC3\xA4se \xE2\x82\xAC");
    m_model->Click(IDC_CHANGE_NAME);
    ASSERT_TRUE(WaitIdle());
    // Seven bytes are read back: the six characters and the zero after them.
    const Bytes name = m_chip->Eeprom(0x000B, 7);
    EXPECT_EQ(name, (Bytes{'K', 0xE4, 's', 'e', ' ', '?', 0}));
}

TEST_F(DialogModelTest, WhileATableIsWrittenTheChipButtonsAndClosingAreRefused)
{
    UseChip();
    ASSERT_TRUE(LoadTable("0102"));
    // Must be set before the click, so that a question asked on the way to writing is answered
    // with yes.
    m_op.SetDefaultAnswer(true);
    m_model->Click(IDC_WRITE_TABLE);
    EXPECT_TRUE(m_model->IsTableWriting());
    EXPECT_FALSE(m_model->IsInputLocked()); // the window stays usable
    // Posted work runs only in WaitIdle below, so nothing the model posts when the writing ends
    // can slip in between these checks.
    m_model->Click(IDC_DUMP);
    EXPECT_FALSE(m_model->MayClose());
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(m_model->IsTableWriting());
    EXPECT_TRUE(m_model->IsEnabled(IDC_WRITE_TABLE));
    EXPECT_TRUE(m_model->MayClose());
    // The two refusals are searched for, not compared as the full list, because other texts of the
    // write procedure may stand beside them.
    const std::vector<std::string> texts = m_op.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), CDialogModel::TABLE_WRITE_RUNNING_TEXT), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), CDialogModel::TABLE_WRITE_CLOSE_TEXT), texts.end());
    // The refused click and the refused closing did not disturb the writing: both table bytes
    // arrived.
    EXPECT_EQ(m_chip->Eeprom(0, 2), (Bytes{0x01, 0x02}));
}

TEST_F(DialogModelTest, AboutShowsTheVersionAndTheBuildStamp)
{
    // An ASSERT, because the next line takes entry 0.
    ASSERT_EQ(SystemMenuEntries().size(), 1u);
    m_model->OnSysCommand(SystemMenuEntries()[0].id);
    // The stamp comes from BuildDate() and BuildTime(), not from this file's own compile time,
    // which may differ.
    EXPECT_EQ(LastMessage(), PlainBox(std::string("talvik ") + TALVIK_VERSION + " (" + BuildDate() + ", " +
                                          BuildTime() + ")\nChecks and programs the configuration EEPROM of a "
                                          "Bluetooth controller chip.",
                                      "About talvik"));
    m_model->OnSysCommand(0x0020); // not ours: nothing
    // Still the one About box: an unknown system command is passed over without a message.
    EXPECT_EQ(Messages().size(), 1u);
}

} // namespace
