#pragma once

#include <QPoint>

class Application;
class MessageWindows;
class NotifyArea;
class QWidget;

// What a tray icon needs from the desktop: the application object, hidden message windows,
// the notification area, the mouse position and the foreground window. Handed to each tray
// icon when it is made; the Qt backend is QtTrayPlatform, tests hand in a fake.
// The three services are not owned and must outlive every tray icon using them.
class TrayPlatform {
public:
    TrayPlatform(Application &application, MessageWindows &messageWindows, NotifyArea &notifyArea)
        : m_application(application), m_messageWindows(messageWindows), m_notifyArea(notifyArea)
    {
    }
    virtual ~TrayPlatform() = default;
    TrayPlatform(const TrayPlatform &) = delete;
    TrayPlatform &operator=(const TrayPlatform &) = delete;

    Application &application() const { return m_application; }
    MessageWindows &messageWindows() const { return m_messageWindows; }
    NotifyArea &notifyArea() const { return m_notifyArea; }

    // The mouse pointer's position in screen coordinates.
    virtual QPoint GetCursorPos() const = 0;
    // Makes a top-level form the foreground window (creating its native window if need be),
    // so that a menu popped up for it closes when the user clicks elsewhere.
    virtual void SetForegroundWindow(QWidget *form) = 0;

private:
    Application &m_application;
    MessageWindows &m_messageWindows;
    NotifyArea &m_notifyArea;
};
