// Runs a step once a window has been painted for the first time: on the
// event-loop turn after its first paint event, when the paint of its
// children and the flush to the screen are done. Install it before the
// window is shown. GUI thread only.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

class FirstPaint : public QObject {
public:
    // The hook belongs to the window and goes with it.
    FirstPaint(QWidget *window, std::function<void()> then)
        : QObject(window), m_window(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && m_then) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, this, [then = std::move(m_then)] { then(); });
            m_then = nullptr;
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_then;
};
