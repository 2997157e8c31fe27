#pragma once

#include "platform/NotifyArea.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMenu>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class MessageWindows;
class StatusNotifierItem;
class StatusNotifierWatch;

// The notification area of a StatusNotifierItem host: one StatusNotifierItem per (hWnd, uID),
// registered with the watcher, its menu (SetIconMenu) exported for the host to draw.
//
// A host's Activate(x, y) comes back to the record's window as WM_LBUTTONDOWN + WM_LBUTTONUP,
// ContextMenu(x, y) as WM_RBUTTONDOWN + WM_RBUTTONUP and SecondaryActivate(x, y) as
// WM_MBUTTONDOWN + WM_MBUTTONUP, each from the event loop after the call has been answered.
// A second Activate or ContextMenu within the desktop's double-click time is the second press
// of a double click and comes as WM_LBUTTONDBLCLK (WM_RBUTTONDBLCLK) + the button's up, as
// the desktop reports the second press of a double click on an icon. While a click is
// delivered, ClickPosition() is the host's x, y, so a menu the owner shows opens there.
// Scroll means nothing to an icon's owner and is dropped.
//
// NIM_ADD fails while no host is available; otherwise the item is made and registered, and the
// icon is in the area (HasIcon) once the watcher has accepted it. A registration answered with
// an error is tried again a few times over about two seconds (a watcher may own its name a
// moment before it can answer) before the icon counts as refused. An item the watcher drops
// while it stays (one host drops an item it failed to read, moments after taking it) is
// registered again a few times, further apart each time; meanwhile, and once those tries are
// used up, the icon is not in the area. A host announcing itself (anew) takes a refused icon
// back and registers it again, with the whole budget.
//
// A drop counts once, whatever the order in which the watcher's word of it, a late or
// repeated word, and the area's own look at the watcher's list come: a word heard while the
// item is shown, or while a registration was under way, is checked against the watcher's list
// before it spends a try; a word heard while a registration is only waited for is of the drop
// already counted.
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
    bool DrawsIconMenus() const override { return true; }
    void WatchIcons(QObject *context, std::function<void()> changed) override;
    std::optional<QPoint> ClickPosition() const override { return m_clickPosition; }

    // Forgets every icon (their items leave the bus), as when the host has gone.
    void DropAll();
    // The item behind an icon; nullptr when there is none.
    StatusNotifierItem *Item(HWND window, UINT id) const;

    static constexpr int RegisterAttempts = 8;
    static constexpr int RegisterRetryIntervalMs = 250;
    // How often a dropped item is registered again, and the wait before the first time (it
    // doubles each time). Drops further apart than the reset time each get the whole budget.
    static constexpr int ReRegisterAttempts = 5;
    static constexpr int ReRegisterFirstDelayMs = 250;
    static constexpr int ReRegisterBudgetResetMs = 60000;
    // A watcher can answer a registration and still not keep the item, without a word (one
    // does when it fails to read the item): this long after each accepted registration, and
    // after a host announced itself anew, the area looks once whether the watcher lists the
    // item, and registers it again if not.
    static constexpr int KeptCheckDelayMs = 1500;

signals:
    // The watcher accepted (true) or finally refused (false) the icon's registration.
    void registrationFinished(HWND window, UINT id, bool accepted);
    // HasIcon may answer otherwise for some icon.
    void iconsChanged();

private:
    using Key = QPair<HWND, UINT>;
    // Registering: a registration is under way or waited for (after an error or a drop).
    enum class State { Registering, Shown, Refused };
    struct Entry {
        StatusNotifierItem *item = nullptr;
        quint64 serial = 0;
        State state = State::Registering;
        UINT callbackMessage = 0;
        bool callbacks = false;
        int drops = 0;          // re-registrations since the budget was last reset
        // A registration call has been sent and not answered yet.
        bool registrationInFlight = false;
        // The watcher announced a drop before its answer to the registration came (the two
        // come on different connections): the registration it accepted may be gone already,
        // or the word was a late one about an earlier drop.
        bool droppedWhileRegistering = false;
        // Words of a drop heard from the watcher, and whether its list is being read about one.
        int dropWords = 0;
        bool dropCheckPending = false;
        qint64 lastDropMs = 0;  // on m_clock
        // When the last Activate / ContextMenu came (on m_clock), for telling double clicks;
        // -1 after a double click, so that a third press starts anew.
        qint64 lastPrimaryMs = -1;
        qint64 lastContextMs = -1;
    };

    bool add(const NotifyIconData &data);
    bool modify(const NotifyIconData &data);
    bool remove(const NotifyIconData &data);
    void apply(Entry &entry, const NotifyIconData &data);
    void registerItem(Key key, quint64 serial, int attempt);
    void finishRegistration(Key key, quint64 serial, int attempt, bool accepted);
    void registrationAccepted(Key key, quint64 serial);
    // Reads the watcher's list about a drop it told of: registers the item again if it is not
    // there, takes the word as a late one if it is.
    void checkDrop(Key key, quint64 serial);
    // What a press on the icon does to the host's open menu: nothing (the middle button), it
    // takes it as closed first (ContextMenu: a new menu is asked for), or once the press has
    // been delivered (Activate: that press is the one that closes the menu, as a press on the
    // icon closes its open menu on Windows; the next one restores).
    enum class MenuRule { Keep, ClosedBefore, ClosedAfter };
    void press(Key key, quint64 serial, UINT down, UINT doubleClick, UINT up, qint64 Entry::*last,
               QPoint position, MenuRule rule);
    void click(Key key, quint64 serial, UINT down, UINT up, QPoint position, MenuRule rule);
    void itemDropped(const QString &watcherName);
    void registerAgain(Key key, Entry &entry);
    void checkKept(Key key, quint64 serial);
    // Reads the watcher's list once and calls then with whether it holds the item (nothing when
    // the watcher did not answer); not at all when the icon went meanwhile.
    void askListed(Key key, quint64 serial, std::function<void(Entry &entry, std::optional<bool> listed)> then);
    void hostAnnounced();
    static void discard(StatusNotifierItem *item);

    MessageWindows &m_messageWindows;
    StatusNotifierWatch &m_watch;
    QString m_id;
    QHash<Key, Entry> m_icons;
    QHash<Key, QPointer<QMenu>> m_menus;
    quint64 m_nextSerial = 1;
    std::optional<QPoint> m_clickPosition;
    QElapsedTimer m_clock;
};
