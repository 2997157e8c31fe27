/*
 * Maps window handles to procedures. Post() and Broadcast() both go through Send(), which looks
 * the handle up at delivery, so a window freed before its turn is passed over.
 */
#include "platform/MessageWindows.h"

#include <QMetaObject>
#include <QMutex>
#include <QPointer>

#include <map>
#include <string>

MessageWindows::MessageWindows(QObject *parent) : QObject(parent) {}

HWND MessageWindows::Allocate(WndProc procedure)
{
    // After the counter wraps, 0 (no window) and handles still in use are skipped.
    while (m_next == 0 || m_windows.contains(m_next))
        ++m_next;
    const HWND window = m_next++;
    m_windows.insert(window, std::move(procedure));
    return window;
}

void MessageWindows::Deallocate(HWND window) { m_windows.remove(window); }

LRESULT MessageWindows::Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto it = m_windows.constFind(window);
    if (it == m_windows.constEnd())
        return 0;
    // Copy: the procedure may free its own window while it runs.
    const WndProc procedure = it.value();
    // Result starts at 0, which is the answer when the procedure sets none.
    TMessage message{msg, wParam, lParam, 0};
    procedure(message);
    return message.Result;
}

void MessageWindows::Post(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Queued on this object, so deliveries still pending when it is destroyed are dropped.
    QMetaObject::invokeMethod(
        this, [this, window, msg, wParam, lParam] { Send(window, msg, wParam, lParam); },
        Qt::QueuedConnection);
}

void MessageWindows::Broadcast(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Works from a snapshot: a window allocated by a procedure during the broadcast does not get
    // this message.
    const QList<HWND> windows = m_windows.keys();
    for (HWND window : windows)
        Send(window, msg, wParam, lParam);
}

UINT MessageWindows::RegisterWindowMessage(std::string_view name)
{
    static QMutex lock;
    static std::map<std::string, UINT, std::less<>> numbers;
    QMutexLocker guard(&lock);
    auto it = numbers.find(name);
    if (it != numbers.end())
        return it->second;
    // Names are never removed, so the count gives an unused number: the first name gets 0xC000,
    // the second 0xC001.
    const UINT number = 0xC000 + static_cast<UINT>(numbers.size());
    numbers.emplace(std::string(name), number);
    return number;
}
