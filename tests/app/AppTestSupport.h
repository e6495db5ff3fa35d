#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/CTalvikDlg.h"
#include "ports/CFixedPortSource.h"

// Pixels close to the colour inside the rectangle.
inline int CountPixels(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60
                && std::abs(c.blue() - colour.blue()) < 60)
                ++count;
        }
    }
    return count;
}

// A window over a fixed port list, shown and active so that keys reach its focus.
struct CShownWindow {
    explicit CShownWindow(std::vector<CPortEntry> ports = {}) : source(std::move(ports)), dlg(source)
    {
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ok = QTest::qWaitForWindowActive(&dlg);
    }

    template <typename T>
    T* Get(int id) const
    {
        return qobject_cast<T*>(dlg.Control(id));
    }

    CFixedPortSource source;
    CTalvikDlg dlg;
    bool ok = false;
};

// Answers every message box that opens, on the window's thread, and records what it showed.
class CBoxAnswerer : public QObject {
public:
    struct CSeen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        bool onGuiThread;
        int openBoxes; // message boxes visible at that moment
    };

    CBoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, &CBoxAnswerer::Poll);
        m_timer.start(5);
    }

    // The next boxes get these answers; then Yes for a question, OK otherwise.
    void QueueAnswer(QMessageBox::StandardButton button) { m_answers.push_back(button); }

    // Runs before a box is answered (for example to ask for another box).
    std::function<void(int seen)> onBox;

    std::vector<CSeen> Seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::size_t Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen.size();
    }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            open += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
        int count = 0;
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                              box->thread() == QThread::currentThread() && QThread::currentThread() == qApp->thread(), open});
            count = static_cast<int>(m_seen.size());
        }
        if (onBox)
            onBox(count);
        QMessageBox::StandardButton answer =
            box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        box->button(answer)->click();
    }

    QTimer m_timer;
    std::deque<QMessageBox::StandardButton> m_answers;
    mutable std::mutex m_mutex;
    std::vector<CSeen> m_seen;
};

// Answers the real open-file dialog with this path once it opens, after `look` has seen it.
class CFileDialogAnswerer {
public:
    explicit CFileDialogAnswerer(QString path, std::function<void(QFileDialog&)> look = {})
    {
        QObject::connect(&m_timer, &QTimer::timeout, [path = std::move(path), look = std::move(look)] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (look)
                look(*dialog);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept(); // as the Open button does
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};
