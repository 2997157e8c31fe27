#include "platform/qt/sni/SniNotifyArea.h"

#include "platform/Icon.h"
#include "platform/MessageWindows.h"
#include "platform/NotifyIconData.h"
#include "platform/qt/sni/StatusNotifierItem.h"
#include "platform/qt/sni/StatusNotifierWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <utility>

SniNotifyArea::SniNotifyArea(MessageWindows &messageWindows, StatusNotifierWatch &watch, const QString &id,
                             QObject *parent)
    : QObject(parent), m_messageWindows(messageWindows), m_watch(watch), m_id(id)
{
    m_clock.start();
    connect(&m_watch, &StatusNotifierWatch::itemUnregistered, this, &SniNotifyArea::itemDropped);
    connect(&m_watch, &StatusNotifierWatch::hostAnnounced, this, &SniNotifyArea::hostAnnounced);
}

void SniNotifyArea::hostAnnounced()
{
    for (auto it = m_icons.begin(); it != m_icons.end(); ++it) {
        const Key key = it.key();
        const quint64 serial = it->serial;
        if (it->state == State::Refused) {
            // A host that starts (anew) may take what the last one would not: the icon is tried
            // again with the whole budget, and comes back once it is accepted.
            it->state = State::Registering;
            it->drops = 0;
            it->droppedWhileRegistering = false;
            registerItem(key, serial, 0);
        } else {
            QTimer::singleShot(KeptCheckDelayMs, this, [this, key, serial] { checkKept(key, serial); });
        }
    }
}

SniNotifyArea::~SniNotifyArea()
{
    for (const Entry &entry : std::as_const(m_icons))
        delete entry.item;
}

bool SniNotifyArea::ShellNotifyIcon(DWORD message, const NotifyIconData &data)
{
    switch (message) {
    case NIM_ADD:
        return add(data);
    case NIM_MODIFY:
        return modify(data);
    case NIM_DELETE:
        return remove(data);
    default:
        return false;
    }
}

void SniNotifyArea::apply(Entry &entry, const NotifyIconData &data)
{
    const UINT flags = data.uFlags();
    if (flags & NIF_ICON)
        entry.item->setIcon(TIcon::FromHandle(data.hIcon()));
    if (flags & NIF_MESSAGE) {
        entry.callbacks = true;
        entry.callbackMessage = data.uCallbackMessage();
    }
    // Without NIF_TIP the tip field is not to be read, and the tip stays as it was.
    if (flags & NIF_TIP)
        entry.item->setTitle(data.tip());
}

bool SniNotifyArea::add(const NotifyIconData &data)
{
    const Key key(data.hWnd(), data.uID());
    if (m_icons.contains(key) || !m_watch.HostAvailable())
        return false;
    auto *item = new StatusNotifierItem(m_id, this);
    if (!item->isConnected()) {
        delete item;
        return false;
    }
    Entry entry;
    entry.item = item;
    entry.serial = m_nextSerial++;
    apply(entry, data);
    item->setMenu(m_menus.value(key));

    const quint64 serial = entry.serial;
    connect(item, &StatusNotifierItem::activateRequested, this, [this, key, serial](QPoint position) {
        press(key, serial, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, &Entry::lastPrimaryMs, position,
              MenuRule::ClosedAfter);
    });
    connect(item, &StatusNotifierItem::contextMenuRequested, this, [this, key, serial](QPoint position) {
        press(key, serial, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, &Entry::lastContextMs, position,
              MenuRule::ClosedBefore);
    });
    connect(item, &StatusNotifierItem::secondaryActivateRequested, this, [this, key, serial](QPoint position) {
        click(key, serial, WM_MBUTTONDOWN, WM_MBUTTONUP, position, MenuRule::Keep);
    });
    m_icons.insert(key, entry);
    registerItem(key, serial, 0);
    return true;
}

bool SniNotifyArea::modify(const NotifyIconData &data)
{
    const auto it = m_icons.find(Key(data.hWnd(), data.uID()));
    if (it == m_icons.end())
        return false;
    apply(it.value(), data);
    return true;
}

bool SniNotifyArea::remove(const NotifyIconData &data)
{
    const auto it = m_icons.find(Key(data.hWnd(), data.uID()));
    if (it == m_icons.end())
        return false;
    StatusNotifierItem *item = it->item;
    const bool wasShown = it->state == State::Shown;
    m_icons.erase(it);
    discard(item);
    if (wasShown)
        emit iconsChanged();
    return true;
}

void SniNotifyArea::discard(StatusNotifierItem *item)
{
    // A removal can come from a handler of this very item's call, so it goes later; its
    // signals stop now.
    item->disconnect();
    item->deleteLater();
}

void SniNotifyArea::DropAll()
{
    const QHash<Key, Entry> icons = std::exchange(m_icons, {});
    for (const Entry &entry : icons)
        discard(entry.item);
    if (!icons.isEmpty())
        emit iconsChanged();
}

void SniNotifyArea::registerItem(Key key, quint64 serial, int attempt)
{
    const auto it = m_icons.find(key);
    if (it == m_icons.end() || it->serial != serial)
        return;
    it->registrationInFlight = true;
    QDBusMessage call = QDBusMessage::createMethodCall(StatusNotifierWatch::WatcherService,
                                                       StatusNotifierWatch::WatcherPath,
                                                       StatusNotifierWatch::WatcherInterface,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << it->item->serviceName();
    // Sent from the item's own connection: a watcher may take the sender as the item.
    auto *pending = new QDBusPendingCallWatcher(it->item->connection().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, key, serial, attempt] {
        pending->deleteLater();
        finishRegistration(key, serial, attempt, !pending->isError());
    });
}

void SniNotifyArea::finishRegistration(Key key, quint64 serial, int attempt, bool accepted)
{
    const auto it = m_icons.find(key);
    if (it == m_icons.end() || it->serial != serial)
        return;
    it->registrationInFlight = false;
    if (!accepted) {
        // The watcher took nothing: a drop heard meanwhile was not of this registration.
        it->droppedWhileRegistering = false;
        if (attempt + 1 < RegisterAttempts) {
            QTimer::singleShot(RegisterRetryIntervalMs, this,
                               [this, key, serial, attempt] { registerItem(key, serial, attempt + 1); });
            return;
        }
        it->state = State::Refused;
        qWarning("Tray icon: the StatusNotifierWatcher refused item %s", qPrintable(it->item->serviceName()));
        emit registrationFinished(key.first, key.second, false);
        emit iconsChanged();
        return;
    }
    if (std::exchange(it->droppedWhileRegistering, false)) {
        // The drop heard meanwhile was of this registration, or a late word about the one
        // before: the watcher's list tells which, and only the first spends a try.
        checkDrop(key, serial);
        return;
    }
    registrationAccepted(key, serial);
}

void SniNotifyArea::checkDrop(Key key, quint64 serial)
{
    const auto it = m_icons.find(key);
    if (it == m_icons.end() || it->serial != serial)
        return;
    it->dropCheckPending = true;
    const int words = it->dropWords;
    askListed(key, serial, [this, key, serial, words](Entry &entry, std::optional<bool> listed) {
        entry.dropCheckPending = false;
        if (entry.state == State::Refused || entry.registrationInFlight)
            return;
        if (!listed.value_or(false)) {
            registerAgain(key, entry);
        } else if (entry.dropWords != words) {
            // Another word came while the list was read: the answer may predate it.
            checkDrop(key, serial);
        } else if (entry.state == State::Registering) {
            // The registration accepted before the word still stands.
            registrationAccepted(key, serial);
        }
    });
}

void SniNotifyArea::registrationAccepted(Key key, quint64 serial)
{
    const auto it = m_icons.find(key);
    if (it == m_icons.end() || it->serial != serial)
        return;
    it->state = State::Shown;
    QTimer::singleShot(KeptCheckDelayMs, this, [this, key, serial] { checkKept(key, serial); });
    emit registrationFinished(key.first, key.second, true);
    emit iconsChanged();
}

void SniNotifyArea::itemDropped(const QString &watcherName)
{
    for (auto it = m_icons.begin(); it != m_icons.end(); ++it) {
        Entry &entry = it.value();
        if (entry.state == State::Refused || !entry.item->isNamedBy(watcherName))
            continue;
        ++entry.dropWords;
        if (entry.dropCheckPending) {
            // The check under way reads the list again once it has its answer.
        } else if (entry.state == State::Registering) {
            // While a registration is only waited for, the drop is already counted: the word
            // is a late or repeated one. One heard while a registration is under way may be of
            // it: looked into once its answer has come.
            if (entry.registrationInFlight)
                entry.droppedWhileRegistering = true;
        } else {
            // Shown: a real drop, or a late or repeated word about one already made up for.
            checkDrop(it.key(), entry.serial);
        }
        return;
    }
}

void SniNotifyArea::checkKept(Key key, quint64 serial)
{
    const auto it = m_icons.constFind(key);
    if (it == m_icons.constEnd() || it->serial != serial || it->state != State::Shown || it->dropCheckPending)
        return;
    // A watcher that does not answer is not taken to have dropped the item.
    askListed(key, serial, [this, key](Entry &entry, std::optional<bool> listed) {
        if (entry.state == State::Shown && !entry.dropCheckPending && listed == false)
            registerAgain(key, entry);
    });
}

void SniNotifyArea::askListed(Key key, quint64 serial, std::function<void(Entry &entry, std::optional<bool> listed)> then)
{
    const auto it = m_icons.constFind(key);
    if (it == m_icons.constEnd() || it->serial != serial)
        return;
    QDBusMessage question = QDBusMessage::createMethodCall(StatusNotifierWatch::WatcherService,
                                                           StatusNotifierWatch::WatcherPath,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    question << StatusNotifierWatch::WatcherInterface << QStringLiteral("RegisteredStatusNotifierItems");
    auto *pending = new QDBusPendingCallWatcher(it->item->connection().asyncCall(question), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, key, serial, then] {
        pending->deleteLater();
        const auto it = m_icons.find(key);
        if (it == m_icons.end() || it->serial != serial)
            return;
        std::optional<bool> listed;
        if (!pending->isError()) {
            const QStringList names =
                qvariant_cast<QDBusVariant>(pending->reply().arguments().value(0)).variant().toStringList();
            listed = std::any_of(names.cbegin(), names.cend(),
                                 [&](const QString &name) { return it->item->isNamedBy(name); });
        }
        then(it.value(), listed);
    });
}

void SniNotifyArea::registerAgain(Key key, Entry &entry)
{
    const qint64 now = m_clock.elapsed();
    if (now - entry.lastDropMs > ReRegisterBudgetResetMs)
        entry.drops = 0;
    entry.lastDropMs = now;
    const QString service = entry.item->serviceName();
    if (entry.drops >= ReRegisterAttempts) {
        entry.state = State::Refused;
        qWarning("Tray icon: the StatusNotifierWatcher dropped item %s again; no more registrations",
                 qPrintable(service));
        emit registrationFinished(key.first, key.second, false);
    } else {
        const int delay = ReRegisterFirstDelayMs << entry.drops;
        ++entry.drops;
        entry.state = State::Registering;
        const quint64 serial = entry.serial;
        QTimer::singleShot(delay, this, [this, key, serial, service] {
            // A watcher that is leaving drops every item first: the item is gone by now, and
            // nothing was lost that needs a word.
            const auto it = m_icons.constFind(key);
            if (it == m_icons.constEnd() || it->serial != serial)
                return;
            qWarning("Tray icon: the StatusNotifierWatcher dropped or did not keep item %s; registering it again "
                     "(%d of %d)",
                     qPrintable(service), it->drops, ReRegisterAttempts);
            registerItem(key, serial, 0);
        });
    }
    emit iconsChanged();
}

void SniNotifyArea::WatchIcons(QObject *context, std::function<void()> changed)
{
    connect(this, &SniNotifyArea::iconsChanged, context, std::move(changed));
}

bool SniNotifyArea::HasIcon(HWND window, UINT id) const
{
    const auto it = m_icons.constFind(Key(window, id));
    return it != m_icons.constEnd() && it->state == State::Shown && m_watch.HostAvailable();
}

StatusNotifierItem *SniNotifyArea::Item(HWND window, UINT id) const
{
    const auto it = m_icons.constFind(Key(window, id));
    return it == m_icons.constEnd() ? nullptr : it->item;
}

void SniNotifyArea::SetIconMenu(HWND window, UINT id, QMenu *menu)
{
    const Key key(window, id);
    if (menu)
        m_menus.insert(key, menu);
    else
        m_menus.remove(key);
    if (StatusNotifierItem *item = Item(window, id))
        item->setMenu(menu);
}

bool SniNotifyArea::IconMenuShown(HWND window, UINT id) const
{
    const StatusNotifierItem *item = Item(window, id);
    return item && item->menuShown();
}

void SniNotifyArea::press(Key key, quint64 serial, UINT down, UINT doubleClick, UINT up, qint64 Entry::*last,
                          QPoint position, MenuRule rule)
{
    const auto it = m_icons.find(key);
    if (it == m_icons.end() || it->serial != serial)
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 previous = std::exchange(it.value().*last, now);
    const bool second = previous >= 0 && now - previous < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (second)
        it.value().*last = -1;
    click(key, serial, second ? doubleClick : down, up, position, rule);
}

void SniNotifyArea::click(Key key, quint64 serial, UINT down, UINT up, QPoint position, MenuRule rule)
{
    // The host's call is answered when this returns; the owner hears of the click afterwards,
    // so that a menu it shows (with a loop of its own) never holds the call up.
    QMetaObject::invokeMethod(
        this,
        [this, key, serial, down, up, position, rule] {
            const auto it = m_icons.constFind(key);
            if (it == m_icons.constEnd() || it->serial != serial)
                return;
            // The owner may remove the icon while it handles the click.
            const QPointer<StatusNotifierItem> item = it->item;
            if (rule == MenuRule::ClosedBefore)
                item->takeMenuAsClosed();
            if (it->callbacks) {
                const UINT callback = it->callbackMessage;
                const std::optional<QPoint> outer = std::exchange(m_clickPosition, position);
                m_messageWindows.Send(key.first, callback, key.second, static_cast<LPARAM>(down));
                m_messageWindows.Send(key.first, callback, key.second, static_cast<LPARAM>(up));
                m_clickPosition = outer;
            }
            if (rule == MenuRule::ClosedAfter && item)
                item->takeMenuAsClosed();
        },
        Qt::QueuedConnection);
}
