#pragma once

#include "platform/NotifyEvent.h"

#include <QObject>
#include <QTimer>

// A timer that raises OnTimer every Interval milliseconds while it is Enabled. It ticks only
// while enabled with a positive interval: an interval of 0 means no ticks (a zero-interval
// QTimer would fire on every pass of the event loop).
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    int Interval() const { return m_interval; }
    void SetInterval(int value);

    // True while ticks are being delivered.
    bool Ticking() const { return m_timer.isActive(); }

    // Raised with the timer as sender. An exception that leaves the handler is reported and
    // dropped, and the timer keeps running.
    TNotifyEvent OnTimer;

private:
    void restart();
    void tick();

    QTimer m_timer;
    bool m_enabled = true;
    int m_interval = 1000;
};
