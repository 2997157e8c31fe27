#include "platform/Timer.h"

#include <QDebug>

#include <exception>

TTimer::TTimer(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &TTimer::tick);
    restart();
}

void TTimer::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    restart();
}

void TTimer::SetInterval(int value)
{
    if (value == m_interval)
        return;
    m_interval = value;
    restart();
}

void TTimer::restart()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
}

void TTimer::tick()
{
    // Nothing may escape into the event loop: a failing tick is reported, the next one comes.
    try {
        OnTimer(this);
    } catch (const std::exception &error) {
        qWarning("Timer tick failed: %s", error.what());
    } catch (...) {
        qWarning("Timer tick failed");
    }
}
