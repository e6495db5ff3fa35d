#pragma once

#include <QObject>
#include <QString>

#include "app/model/CQueuedOperator.h"
#include "operator/COperator.h"

class QWidget;

// Message boxes owned by the main window. Show may be called from any thread:
// the box always opens on the window's thread and a caller on another thread
// waits for the answer. Requests are shown one after another in the order
// asked, also when one arrives while another box is open.
class CWindowOperator : public QObject, public COperator {
    Q_OBJECT
public:
    // Lives on the owner's thread; the boxes are the owner's children.
    explicit CWindowOperator(QWidget* owner);
    ~CWindowOperator() override;

    bool Show(MessageKind kind, const std::string& text, const std::string& caption) override;

    // The window is going away: every waiting request is answered No at once
    // (shown to nobody), and so is every later one.
    void Shutdown();

    // The name of the tool's executable file without its extension.
    static QString ApplicationName();

private:
    bool ShowBox(MessageKind kind, const QString& text, const QString& title);

    QWidget* m_owner;
    CQueuedOperator m_queue; // the requests, in order, shown on the owner's thread
};
