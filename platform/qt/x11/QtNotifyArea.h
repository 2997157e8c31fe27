#pragma once

#include "platform/NotifyArea.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

class MessageWindows;
class QScreen;
class QWidget;

// The notification area on a Qt desktop: one QSystemTrayIcon per (hWnd, uID).
//
// Clicks come back to the record's window as its callback message, wParam = uID and lParam =
// the mouse message: a left press as WM_LBUTTONDOWN + WM_LBUTTONUP, a right press as
// WM_RBUTTONDOWN + WM_RBUTTONUP, a double click as WM_LBUTTONDBLCLK + WM_LBUTTONUP (with the
// right button, WM_RBUTTONDBLCLK + WM_RBUTTONUP).
// No menu is ever handed to QSystemTrayIcon: the icon's owner shows its own.
//
// Like the desktop it stands in for, the area forgets every icon when the tray host goes away,
// and broadcasts the registered "TaskbarCreated" message to every message window when a tray
// host appears, so that owners put their icons back. Both are seen through the X11 platform's
// tray-window notice, without polling; elsewhere the area just never sees the host change.
//
// Qt makes its tray icons D-Bus items instead of X11 windows when, the first time it is asked
// in the process, a StatusNotifierItem host is registered; it never asks again. This area
// wants X11 windows only: it reads the X11 tray through the platform's native interface, never
// through QSystemTrayIcon, and refuses icons once Qt has taken the D-Bus road (see
// QtTrayIsXEmbed). Whoever also serves D-Bus hosts keeps this area idle while one is there.
class QtNotifyArea : public QObject, public NotifyArea {
    Q_OBJECT
public:
    explicit QtNotifyArea(MessageWindows &messageWindows, QObject *parent = nullptr);
    ~QtNotifyArea() override;

    // NIM_ADD fails without a tray host or when the icon exists; NIM_MODIFY and NIM_DELETE fail
    // for an icon that does not exist.
    bool ShellNotifyIcon(DWORD message, const NotifyIconData &data) override;
    // The area reads the whole long record.
    DWORD ShellMajorVersion() const override { return 6; }

    bool HasIcon(HWND window, UINT id) const override;
    // Where the icon is on the screen; empty when it is not docked (yet).
    QRect IconGeometry(HWND window, UINT id) const;
    // The tip the icon shows. The docked icon's own window carries it as its title too, so
    // that assistive tools and tests outside the program can read it.
    QString IconTip(HWND window, UINT id) const;
    // The docked icon's own window; 0 when it is not docked.
    WId IconWindow(HWND window, UINT id) const;

signals:
    // A tray host appeared (true) or went away (false).
    void trayHostChanged(bool available);

public:
    // Whether an X11 tray host is there now.
    bool HostAvailable() const { return m_trayWindow != 0; }
    // Forgets every icon, as when the tray host has gone.
    void DropAll() { dropAll(); }
    // Whether the area broadcasts "TaskbarCreated" itself when a tray host appears (the
    // default); off for an owner that decides when to broadcast.
    void SetBroadcastsTaskbarCreated(bool broadcasts) { m_broadcasts = broadcasts; }
    // Whether Qt's tray icons are X11 windows in this process. The first call fixes Qt's choice
    // for the rest of the process: make it while no StatusNotifierItem host is registered.
    static bool QtTrayIsXEmbed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void systemTrayWindowChanged(QScreen *screen);

private:
    using Key = QPair<HWND, UINT>;
    struct Entry {
        QSystemTrayIcon *icon = nullptr;
        UINT callbackMessage = 0;
        bool callbacks = false;
        QString tip;
        QPointer<QWidget> dockWindow;
    };

    bool add(const NotifyIconData &data);
    bool modify(const NotifyIconData &data);
    bool remove(const NotifyIconData &data);
    void activated(Key key, QSystemTrayIcon::ActivationReason reason);
    void deliver(Key key, UINT first, UINT second);
    void applyTip(Entry &entry);
    QWidget *findDockWindow(const QList<QWidget *> &before) const;
    void dropAll();
    static void discard(QSystemTrayIcon *icon);
    static quintptr currentTrayWindow();

    MessageWindows &m_messageWindows;
    QHash<Key, Entry> m_icons;
    quintptr m_trayWindow = 0;
    bool m_broadcasts = true;
};
