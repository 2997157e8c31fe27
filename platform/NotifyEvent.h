#pragma once

#include <functional>
#include <utility>

class QObject;

// A notification slot holding one handler, like the application's OnMinimize. The handler
// remembers who bound it, so that a component that dies can take back only what is still its own.
class TNotifyEvent {
public:
    using Handler = std::function<void(QObject *sender)>;

    TNotifyEvent() = default;
    TNotifyEvent(const void *owner, Handler handler) : m_owner(owner), m_handler(std::move(handler)) {}

    explicit operator bool() const { return static_cast<bool>(m_handler); }
    void operator()(QObject *sender) const
    {
        if (m_handler)
            m_handler(sender);
    }
    const void *owner() const { return m_owner; }
    bool boundBy(const void *owner) const { return m_handler && m_owner == owner; }

private:
    const void *m_owner = nullptr;
    Handler m_handler;
};
