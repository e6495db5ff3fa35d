/*
 * Turns a question or notice from any thread into a modal box on the window's thread and hands the
 * answer back through a promise. Show queues a request and waits on its future, while ShowWaiting
 * empties the queue one box at a time. The mutex guards the queue and the shutdown flag.
 */
#include "app/CWindowOperator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWidget>

CWindowOperator::CWindowOperator(QWidget* owner) : QObject(nullptr), m_owner(owner)
{
    // Queued calls to this object run on the thread it belongs to, which must therefore be the
    // window's.
    moveToThread(owner->thread());
}

CWindowOperator::~CWindowOperator()
{
    Shutdown();
}

QString CWindowOperator::ApplicationName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

bool CWindowOperator::Show(MessageKind kind, const std::string& text, const std::string& caption)
{
    const bool onWindowThread = QThread::currentThread() == thread();
    if (onWindowThread && m_bShowing) {
        // Asked from inside an open box's event loop: waiting here would never end.
        return ShowBox(kind, QString::fromStdString(text), QString::fromStdString(caption));
    }

    auto request = std::make_shared<CRequest>();
    request->kind = kind;
    request->text = QString::fromStdString(text);
    request->caption = QString::fromStdString(caption);
    std::future<bool> answer = request->answer.get_future();
    {
        std::lock_guard lock(m_mutex);
        // Checked under the same lock as the push, so a request is either queued in time for
        // Shutdown to answer it or refused here.
        if (m_bShutdown)
            return false;
        m_waiting.push_back(request);
    }
    // The window's thread empties the queue itself: a posted call could not run while that thread
    // waits below.
    if (onWindowThread)
        ShowWaiting();
    else
        QMetaObject::invokeMethod(this, [this] { ShowWaiting(); }, Qt::QueuedConnection);
    return answer.get();
}

void CWindowOperator::Shutdown()
{
    std::lock_guard lock(m_mutex);
    m_bShutdown = true;
    for (const auto& request : m_waiting)
        request->answer.set_value(false);
    m_waiting.clear();
}

void CWindowOperator::ShowWaiting()
{
    if (m_bShowing)
        return; // the open box's loop picks the request up when it closes
    m_bShowing = true;
    for (;;) {
        std::shared_ptr<CRequest> request;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                break;
            request = m_waiting.front();
            // Taken out before it is shown, so Shutdown cannot answer the same promise a second
            // time, which would throw. The lock is released before the box opens, so other threads
            // can still queue.
            m_waiting.pop_front();
        }
        request->answer.set_value(ShowBox(request->kind, request->text, request->caption));
    }
    m_bShowing = false;
}

bool CWindowOperator::ShowBox(MessageKind kind, const QString& text, const QString& caption)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QString title = caption.isEmpty() ? ApplicationName() : caption;
    switch (kind) {
    case MessageKind::Plain:
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        if (caption.isEmpty())
            title = QStringLiteral("error");
        break;
    case MessageKind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    QMessageBox box(icon, title, text, buttons, m_owner);
    box.setAccessibleName(title);
    box.setAccessibleDescription(text);
    if (kind == MessageKind::Question)
        box.setDefaultButton(QMessageBox::Yes);
    // Only a Question has a Yes button, so the other kinds return false even when confirmed with
    // OK.
    return box.exec() == QMessageBox::Yes;
}
