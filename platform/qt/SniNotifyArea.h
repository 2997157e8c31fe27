#pragma once

#include "platform/NotifyArea.h"

#include <QHash>
#include <QMenu>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <optional>

class MessageWindows;
class StatusNotifierItem;
class StatusNotifierWatch;

// The notification area of a StatusNotifierItem host: one StatusNotifierItem per (hWnd, uID),
// registered with the watcher, its menu (SetIconMenu) exported for the host to draw.
//
// A host's Activate(x, y) comes back to the record's window as WM_LBUTTONDOWN + WM_LBUTTONUP,
// ContextMenu(x, y) as WM_RBUTTONDOWN + WM_RBUTTONUP, both from the event loop after the call
// has been answered; while they are delivered, ClickPosition() is the host's x, y, so a menu the
// owner shows for the click opens there. SecondaryActivate and Scroll mean nothing to an icon's
// owner and are dropped.
//
// NIM_ADD fails while no host is available; otherwise the item is made and registered, and the
// icon is in the area (HasIcon) once the watcher has accepted it. A registration answered with
// an error is tried again a few times over about two seconds (a watcher may own its name a
// moment before it can answer) before the icon counts as refused.
class SniNotifyArea : public QObject, public NotifyArea {
    Q_OBJECT
public:
    // The items' Id is id (the program's name).
    SniNotifyArea(MessageWindows &messageWindows, StatusNotifierWatch &watch, const QString &id,
                  QObject *parent = nullptr);
    ~SniNotifyArea() override;

    bool ShellNotifyIcon(DWORD message, const NotifyIconData &data) override;
    DWORD ShellMajorVersion() const override { return 6; }
    bool HasIcon(HWND window, UINT id) const override;
    void SetIconMenu(HWND window, UINT id, QMenu *menu) override;
    bool IconMenuShown(HWND window, UINT id) const override;
    std::optional<QPoint> ClickPosition() const override { return m_clickPosition; }

    // Forgets every icon (their items leave the bus), as when the host has gone.
    void DropAll();
    // The item behind an icon; nullptr when there is none.
    StatusNotifierItem *Item(HWND window, UINT id) const;

    static constexpr int RegisterAttempts = 8;
    static constexpr int RegisterRetryIntervalMs = 250;

signals:
    // The watcher accepted (true) or finally refused (false) the icon's registration.
    void registrationFinished(HWND window, UINT id, bool accepted);

private:
    using Key = QPair<HWND, UINT>;
    enum class State { Registering, Shown, Refused };
    struct Entry {
        StatusNotifierItem *item = nullptr;
        quint64 serial = 0;
        State state = State::Registering;
        UINT callbackMessage = 0;
        bool callbacks = false;
    };

    bool add(const NotifyIconData &data);
    bool modify(const NotifyIconData &data);
    bool remove(const NotifyIconData &data);
    void apply(Entry &entry, const NotifyIconData &data);
    void registerItem(Key key, quint64 serial, int attempt);
    void finishRegistration(Key key, quint64 serial, int attempt, bool accepted);
    void click(Key key, quint64 serial, UINT down, UINT up, QPoint position);
    static void discard(StatusNotifierItem *item);

    MessageWindows &m_messageWindows;
    StatusNotifierWatch &m_watch;
    QString m_id;
    QHash<Key, Entry> m_icons;
    QHash<Key, QPointer<QMenu>> m_menus;
    quint64 m_nextSerial = 1;
    std::optional<QPoint> m_clickPosition;
};
