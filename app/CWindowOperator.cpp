#include "app/CWindowOperator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWidget>

CWindowOperator::CWindowOperator(QWidget* owner)
    : QObject(nullptr), m_owner(owner),
      m_queue([this](std::function<void()> change) { QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection); },
              [this] { return QThread::currentThread() == thread(); },
              [this](MessageKind kind, const std::string& text, const std::string& title) {
                  return ShowBox(kind, QString::fromStdString(text), QString::fromStdString(title));
              },
              ApplicationName().toStdString())
{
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
    return m_queue.Show(kind, text, caption);
}

void CWindowOperator::Shutdown()
{
    m_queue.Shutdown();
}

bool CWindowOperator::ShowBox(MessageKind kind, const QString& text, const QString& title)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case MessageKind::Plain:
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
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
    return box.exec() == QMessageBox::Yes;
}
