#pragma once

#include "platform/SessionEvents.h"

// The Qt backend of the session events: the session manager's save request is the
// application's commitDataRequest, and its "die" reaches the program as the application's
// quit, seen here before any window is asked to close. The manager is only listened to:
// no interaction is asked for and nothing is ever cancelled.
class QtSessionEvents : public SessionEvents {
    Q_OBJECT
public:
    explicit QtSessionEvents(QObject *parent = nullptr);
    ~QtSessionEvents() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
