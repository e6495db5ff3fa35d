// Message boxes, the progress bar and busy work, from the window's thread and from others.
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <atomic>
#include <future>
#include <thread>

#include "app/model/ControlIds.h"
#include "tests/app/AppTestSupport.h"

namespace {

// A gate a worker waits at until the test opens it.
struct CGate {
    // Must stay ahead of opened: members are initialised in the order they are declared, and
    // opened takes its future from this promise. The gate opens once per object, since a second
    // set_value() would throw.
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    // Returns at once when the gate is already open, so it does not matter whether the worker or
    // the test gets there first.
    void Wait() const { opened.wait(); }
};

} // namespace

// Qt Test runs each private slot as a test of its own, except the _data slot, which only supplies
// rows to the test of the same name. Every test builds its own window, so no state passes from one
// to the next.
class TestWindowOperator : public QObject {
    Q_OBJECT
private slots:
    void BoxesHaveTheirKindsCaptionsAndButtons();
    void BoxesAskedFromAnotherThreadOpenOnTheWindowsThreadInOrder();
    void BoxesFromManyThreadsOpenOneAtATime();
    void RequestArrivingWhileABoxIsOpenWaitsForIt();
    void ShutdownAnswersNoWithoutABox();
    void ProgressFromAnotherThreadArrivesInOrderAndCoalesced();
    void EmptyProgressRangeStandsStill_data();
    void EmptyProgressRangeStandsStill();
    void BusyWorkLocksInputButKeepsTheWindowAlive();
    void BackgroundWorkLeavesTheWindowUsable();
};

void TestWindowOperator::BoxesHaveTheirKindsCaptionsAndButtons()
{
    // The answers are queued before the first call because each box takes the next one. The
    // fourth, Yes, goes to "question text" and the fifth, No, to "second question"; the other
    // boxes have just an Ok button.
    CShownWindow w;
    CBoxAnswerer answerer;
    for (QMessageBox::StandardButton answer : {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Yes,
                                               QMessageBox::No, QMessageBox::Ok})
        answerer.QueueAnswer(answer);
    COperator& op = w.dlg.Operator();
    op.Plain("plain text");
    op.Warning("warning text");
    op.Error("error text");
    QVERIFY(op.Question("question text", "Write Table"));
    QVERIFY(!op.Question("second question", "Write Table"));
    op.Plain("named", "Dump");

    // Boxes asked for without a caption carry the application's name, except the error box, which
    // has a caption of its own.
    const QString app = CWindowOperator::ApplicationName();
    QCOMPARE(app, QStringLiteral("TestWindowOperator"));
    const std::vector<CBoxAnswerer::CSeen> seen = answerer.Seen();
    // Checked before the loop, which uses the index of a seen box to pick its row in expected; a
    // seventh box would read past the table.
    QCOMPARE(seen.size(), std::size_t(6));
    const struct {
        const char* text;
        QString title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } expected[] = {
        {"plain text", app, QMessageBox::NoIcon, QMessageBox::Ok},
        {"warning text", app, QMessageBox::Warning, QMessageBox::Ok},
        {"error text", QStringLiteral("error"), QMessageBox::Critical, QMessageBox::Ok},
        {"question text", QStringLiteral("Write Table"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {"second question", QStringLiteral("Write Table"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {"named", QStringLiteral("Dump"), QMessageBox::NoIcon, QMessageBox::Ok},
    };
    for (std::size_t i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen[i].text, QString::fromLatin1(expected[i].text));
        QCOMPARE(seen[i].title, expected[i].title);
        QCOMPARE(seen[i].icon, expected[i].icon);
        QCOMPARE(seen[i].buttons, expected[i].buttons);
    }
}

void TestWindowOperator::BoxesAskedFromAnotherThreadOpenOnTheWindowsThreadInOrder()
{
    CShownWindow w;
    CBoxAnswerer answerer;
    // The two questions come third and fourth, so "three" gets No and "four" gets Yes.
    for (QMessageBox::StandardButton answer : {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::No, QMessageBox::Yes})
        answerer.QueueAnswer(answer);
    // Starts at -1, which the worker's sum can never give.
    std::atomic<int> answers{-1};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        COperator& op = w.dlg.Operator();
        op.Plain("one");
        op.Warning("two");
        const bool first = op.Question("three", "Q");
        const bool second = op.Question("four", "Q");
        // Puts both answers in one number: No then Yes gives 0 + 2 = 2, while swapped answers
        // would give 1 and two Yes answers 3.
        answers = (first ? 1 : 0) + (second ? 2 : 0);
        // Set last, so answers already holds its value once the window's thread sees this flag.
        finished = true;
    });
    // Keeps the event loop running while the worker waits for its boxes. Joining first would block
    // the very thread the boxes must open on, and neither thread could go on.
    QTRY_VERIFY(finished.load());
    worker.join();
    QCOMPARE(answers.load(), 2);
    const std::vector<CBoxAnswerer::CSeen> seen = answerer.Seen();
    QCOMPARE(seen.size(), std::size_t(4));
    const char* texts[] = {"one", "two", "three", "four"};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen[i].text, QString::fromLatin1(texts[i]));
        QVERIFY(seen[i].onGuiThread);
    }
}

void TestWindowOperator::BoxesFromManyThreadsOpenOneAtATime()
{
    CShownWindow w;
    CBoxAnswerer answerer;
    constexpr int THREADS = 4;
    constexpr int EACH = 5;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t) {
        // The thread number is captured by value because the loop changes it while the workers
        // run; the rest is shared by reference.
        workers.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i)
                w.dlg.Operator().Plain(std::to_string(t) + "/" + std::to_string(i));
            // Counted only after the worker's fifth box has been answered, so reaching THREADS
            // means that all 20 boxes are through.
            ++done;
        });
    }
    QTRY_COMPARE(done.load(), THREADS);
    for (std::thread& worker : workers)
        worker.join();
    const std::vector<CBoxAnswerer::CSeen> seen = answerer.Seen();
    QCOMPARE(seen.size(), std::size_t(THREADS * EACH));
    // Holds, for each thread, the number its next box must carry. The text "2/3" is right only if
    // next[2] is 3, and it then moves to 4. Boxes of different threads may mix freely.
    std::vector<int> next(THREADS, 0);
    for (const CBoxAnswerer::CSeen& box : seen) {
        QCOMPARE(box.openBoxes, 1);
        // Each thread's boxes come in the order it asked.
        const QStringList parts = box.text.split(u'/');
        const int t = parts[0].toInt();
        QCOMPARE(parts[1].toInt(), next[t]++);
    }
}

void TestWindowOperator::RequestArrivingWhileABoxIsOpenWaitsForIt()
{
    CShownWindow w;
    CBoxAnswerer answerer;
    // Lives outside the callback, so the thread started there can be joined once both boxes have
    // been seen.
    std::thread worker;
    std::atomic<bool> workerAsked{false};
    // Acts for the first box alone. The worker's own box calls it again, and giving a new thread
    // to a std::thread that is not yet joined would end the program.
    answerer.onBox = [&](int seen) {
        if (seen != 1)
            return;
        // While the first box is open, another thread asks; its box must wait.
        worker = std::thread([&] {
            workerAsked = true;
            w.dlg.Operator().Plain("from the worker");
        });
        // The flag is raised just before the request, so it shows only that the worker runs, which
        // is why the short wait follows.
        QTRY_VERIFY(workerAsked.load());
        QTest::qWait(20); // gives the request time to arrive while the box is still open
    };
    w.dlg.Operator().Plain("from the window");
    // The first call returns when its own box is answered. The worker's box needs the event loop
    // to open, so the count is awaited before the join.
    QTRY_COMPARE(answerer.Count(), std::size_t(2));
    worker.join();
    const std::vector<CBoxAnswerer::CSeen> seen = answerer.Seen();
    QCOMPARE(seen[0].text, QStringLiteral("from the window"));
    QCOMPARE(seen[1].text, QStringLiteral("from the worker"));
    QCOMPARE(seen[0].openBoxes, 1);
    QCOMPARE(seen[1].openBoxes, 1);
}

void TestWindowOperator::ShutdownAnswersNoWithoutABox()
{
    CShownWindow w;
    CBoxAnswerer answerer;
    // A separate operator on the same window, so shutting it down leaves the window's own one as
    // it was.
    CWindowOperator op(&w.dlg);
    op.Shutdown();
    // Starts as true, so the check passes only if the worker really received a No.
    bool answer = true;
    std::thread worker([&] { answer = op.Question("gone?", "Q"); });
    // A plain join with no event loop running: after Shutdown() a question from another thread
    // must return without help from the window's thread.
    worker.join();
    QVERIFY(!answer);
    QVERIFY(!op.Question("gone?", "Q"));
    QCOMPARE(answerer.Count(), std::size_t(0));
}

void TestWindowOperator::ProgressFromAnotherThreadArrivesInOrderAndCoalesced()
{
    CShownWindow w;
    QProgressBar* bar = w.dlg.m_progress;
    // Counts the changes that reach the bar, which is how the merging of positions is measured
    // below.
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    std::thread worker([&] {
        CProgress& progress = w.dlg.Progress();
        progress.SetRange(0, 1000);
        for (int pos = 1; pos <= 1000; ++pos)
            progress.SetPos(pos);
    });
    // The join comes before any event is handled, so the worker's progress calls must not wait for
    // the window's thread.
    worker.join();
    QCOMPARE(bar->value(), 0); // nothing moves the bar off the window's thread
    QTRY_COMPARE(bar->value(), 1000);
    QCOMPARE(bar->maximum(), 1000);
    // Passing on every position would give 1000 changes. At most two are allowed, so positions
    // that pile up while the window is busy must be merged.
    QVERIFY(values.count() <= 2);

    // A later range with its position wins over the earlier ones, in order.
    std::thread second([&] {
        CProgress& progress = w.dlg.Progress();
        progress.SetRange(0, 10);
        progress.SetPos(5);
        progress.SetRange(0, 100);
        progress.SetPos(60);
    });
    second.join();
    // Reaching 60 needs the second range in place first, because the earlier range of 0 to 10
    // would stop the bar at 10.
    QTRY_COMPARE(bar->value(), 60);
    QCOMPARE(bar->maximum(), 100);

    // Out of range positions stop at the ends, as the bar of the dialog does.
    w.dlg.Progress().SetPos(250);
    // Compared without waiting: a call from the window's own thread moves the bar before it
    // returns. Position 250 ends at 100, the top of the last range.
    QCOMPARE(bar->value(), 100);
}

void TestWindowOperator::EmptyProgressRangeStandsStill_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("0 to 0") << 0 << 0;
    QTest::newRow("5 to 5") << 5 << 5;
    // The lower end lies above the upper one, and the test expects this to act like an empty range
    // standing at 10.
    QTest::newRow("upside down") << 10 << 3;
}

void TestWindowOperator::EmptyProgressRangeStandsStill()
{
    QFETCH(int, low);
    QFETCH(int, high);
    CShownWindow w;
    QProgressBar* bar = w.dlg.m_progress;
    CProgress& progress = w.dlg.Progress();
    // A real range with the bar at 70 comes first, so a bar that merely ignored the empty range
    // would be caught.
    progress.SetRange(0, 100);
    progress.SetPos(70);
    progress.SetRange(low, high);
    progress.SetPos(high);
    progress.SetPos(low + 50);
    // A bar whose ends are equal shows "busy" and keeps moving; this one is empty and still.
    QVERIFY(bar->minimum() < bar->maximum());
    // For "5 to 5" the positions 5 and 55 are both tried, and the bar must stay at 5. For "upside
    // down" they are 3 and 60, and it must stay at 10.
    QCOMPARE(bar->value(), low);
    QCOMPARE(bar->minimum(), low);

    // The next real range moves it again.
    progress.SetRange(0, 10);
    progress.SetPos(4);
    QCOMPARE(bar->value(), 4);
    // The maximum must be exactly 10, so nothing of the stand-still range is left behind.
    QCOMPARE(bar->maximum(), 10);
}

void TestWindowOperator::BusyWorkLocksInputButKeepsTheWindowAlive()
{
    CShownWindow w;
    QVERIFY(w.ok);
    CBoxAnswerer answerer;
    auto* button = w.Get<QPushButton>(IDC_READ_E2PROM);
    QSignalSpy clicks(button, &QPushButton::clicked);
    CGate gate;
    // Atomic because the window's thread polls it while the worker runs. It is set after answer,
    // so the plain bool can be read once this is true.
    std::atomic<bool> asked{false};
    bool answer = false;
    bool doneOnWindowThread = false;
    bool done = false;
    // The first function runs off the window's thread, where waiting at the gate does no harm; the
    // second runs when it has ended. Both use locals of this test by reference, so the work has to
    // finish before the test returns.
    w.dlg.RunBusy(
        [&] {
            w.dlg.Progress().SetPos(40);
            answer = w.dlg.Operator().Question("go on?", "Q"); // a box still takes its answer
            asked = true;
            gate.Wait();
        },
        [&] {
            doneOnWindowThread = QThread::currentThread() == qApp->thread();
            done = true;
        });
    // The lock is in place as soon as RunBusy() returns, before any event has been handled.
    QVERIFY(w.dlg.IsInputLocked());
    QTRY_VERIFY(asked.load());
    QVERIFY(answer);
    QTRY_COMPARE(w.dlg.m_progress->value(), 40);

    QTest::mouseClick(button, Qt::LeftButton);
    w.dlg.m_editName->setFocus();
    QTest::keyClicks(w.dlg.m_editName, "xyz");
    QCOMPARE(clicks.count(), 0);
    // The name field still holds the text it started with, so none of the typed letters got
    // through.
    QCOMPARE(w.dlg.m_editName->text(), QStringLiteral("ZORV HS"));
    // Neither Escape nor the close box ends the window while work runs.
    QTest::keyClick(&w.dlg, Qt::Key_Escape);
    // Escape reaches a dialog as reject(). Calling it directly tests the refusal even if the input
    // lock stops the key.
    w.dlg.reject();
    QVERIFY(!w.dlg.close());
    QVERIFY(w.dlg.isVisible());
    QVERIFY(button->isEnabled()); // enable states are the procedures' business

    // From here the worker can return, and the second function follows through the event loop.
    gate.open.set_value();
    QTRY_VERIFY(done);
    QVERIFY(doneOnWindowThread);
    QVERIFY(!w.dlg.IsInputLocked());
    QVERIFY(!w.dlg.IsWorking());
    QTest::mouseClick(button, Qt::LeftButton);
    // The same click that was swallowed under the lock now counts, so the lock is really gone.
    QCOMPARE(clicks.count(), 1);
    // The read finds no port; its boxes are answered and it ends.
    QTRY_VERIFY(!w.dlg.IsWorking());
    QVERIFY(w.dlg.close());
}

void TestWindowOperator::BackgroundWorkLeavesTheWindowUsable()
{
    CShownWindow w;
    QVERIFY(w.ok);
    CBoxAnswerer answerer;
    auto* button = w.Get<QPushButton>(IDC_READ_MEMORY);
    QSignalSpy clicks(button, &QPushButton::clicked);
    CGate gate;
    bool done = false;
    // Unlike busy work this sets no input lock, but the window still counts as working, and that
    // alone makes close() refuse.
    w.dlg.RunBackground([&] { gate.Wait(); }, [&] { done = true; });
    QVERIFY(!w.dlg.IsInputLocked());
    QVERIFY(w.dlg.IsWorking());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    // The click's read (no port here) runs as busy work and ends by itself.
    QTRY_VERIFY(!w.dlg.IsInputLocked());
    QVERIFY(!w.dlg.close());

    // A busy procedure may start meanwhile; the lock ends with it, not with the background work.
    CGate busyGate;
    bool busyDone = false;
    w.dlg.RunBusy([&] { busyGate.Wait(); }, [&] { busyDone = true; });
    QVERIFY(w.dlg.IsInputLocked());
    busyGate.open.set_value();
    QTRY_VERIFY(busyDone);
    QVERIFY(!w.dlg.IsInputLocked());
    // The background work still waits at its own gate, so the window keeps working although the
    // lock is off.
    QVERIFY(w.dlg.IsWorking());

    gate.open.set_value();
    QTRY_VERIFY(done);
    QVERIFY(!w.dlg.IsWorking());
    QVERIFY(w.dlg.close());
}

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestWindowOperator)
#include "TestWindowOperator.moc"
