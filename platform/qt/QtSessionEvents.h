#pragma once

#include <QObject>

class MessageWindows;
class QSessionManager;

// The end of the desktop session as the message windows hear of it: when the session manager
// asks the program to get ready (commitDataRequest), every message window is sent
// WM_QUERYENDSESSION; when the session then really ends (the quit that follows an agreed
// request), every message window is sent WM_ENDSESSION with wParam 1.
class QtSessionEvents : public QObject {
    Q_OBJECT
public:
    explicit QtSessionEvents(MessageWindows &messageWindows, QObject *parent = nullptr);
    ~QtSessionEvents() override;

    // Sends WM_QUERYENDSESSION to every message window; true unless one answered 0.
    bool QueryEndSession();
    // Sends WM_ENDSESSION to every message window: wParam 1 when the session ends, 0 when
    // its end was called off.
    void EndSession(bool ending);

    // True from a request the session manager did not call off until the session's end.
    bool SessionEnding() const { return m_ending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitDataRequest(QSessionManager &manager);

    MessageWindows &m_messageWindows;
    bool m_ending = false;
};
