// Running procedures off the window's thread.
#include "app/CTalvikDlg.h"

void CTalvikDlg::RunBusy(std::function<void()> work, std::function<void()> done)
{
    StartWork(true, std::move(work), std::move(done));
}

void CTalvikDlg::RunBackground(std::function<void()> work, std::function<void()> done)
{
    StartWork(false, std::move(work), std::move(done));
}

void CTalvikDlg::StartWork(bool lockInput, std::function<void()> work, std::function<void()> done)
{
    if (lockInput && m_nInputLocks++ == 0)
        setCursor(Qt::BusyCursor);
    auto worker = m_workers.emplace(m_workers.end());
    *worker = std::thread([this, worker, lockInput, work = std::move(work), done = std::move(done)]() mutable {
        if (work)
            work();
        // Back on the window's thread; dropped when the window is gone (its destructor joins).
        QMetaObject::invokeMethod(
            this,
            [this, worker, lockInput, done = std::move(done)] {
                worker->join();
                m_workers.erase(worker);
                if (lockInput && --m_nInputLocks == 0)
                    unsetCursor();
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}

void CTalvikDlg::RunProcedure(std::function<void(const CProcedureContext&)> work, std::function<void()> done)
{
    // The context is made here, on the window's thread, from the current link settings.
    RunBusy([work = std::move(work), ctx = ProcedureContext()] { work(ctx); }, std::move(done));
}

void CTalvikDlg::PostToWindow(std::function<void()> change)
{
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}
