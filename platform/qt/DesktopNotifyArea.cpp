#include "platform/qt/DesktopNotifyArea.h"

#include "platform/MessageWindows.h"
#include "platform/qt/x11/QtNotifyArea.h"
#include "platform/qt/sni/SniNotifyArea.h"
#include "platform/qt/sni/StatusNotifierWatch.h"

DesktopNotifyArea::DesktopNotifyArea(MessageWindows &messageWindows, const QString &id, const QDBusConnection &bus,
                                     QObject *parent)
    : QObject(parent),
      m_messageWindows(messageWindows),
      m_watch(std::make_unique<StatusNotifierWatch>(bus)),
      m_sni(std::make_unique<SniNotifyArea>(messageWindows, *m_watch, id)),
      m_xembed(std::make_unique<QtNotifyArea>(messageWindows))
{
    m_useSni = m_watch->HostAvailable();
    // Qt decides once whether its tray icons are X11 windows or D-Bus items; with no D-Bus
    // host in sight, that decision is made now and goes the X11 way for good.
    if (!m_useSni)
        QtNotifyArea::QtTrayIsXEmbed();
    m_xembed->SetBroadcastsTaskbarCreated(false);
    connect(m_watch.get(), &StatusNotifierWatch::hostAvailableChanged, this,
            &DesktopNotifyArea::statusNotifierHostChanged);
    connect(m_xembed.get(), &QtNotifyArea::trayHostChanged, this, &DesktopNotifyArea::xembedHostChanged);
    m_sni->WatchIcons(this, [this] {
        if (m_useSni)
            emit iconsChanged();
    });
}

DesktopNotifyArea::~DesktopNotifyArea() = default;

NotifyArea &DesktopNotifyArea::active() const
{
    if (m_useSni)
        return *m_sni;
    return *m_xembed;
}

DesktopNotifyArea::Host DesktopNotifyArea::ActiveHost() const
{
    if (m_useSni)
        return Host::StatusNotifier;
    return m_xembed->HostAvailable() ? Host::XEmbed : Host::None;
}

void DesktopNotifyArea::statusNotifierHostChanged(bool available)
{
    // Either way every icon starts again: shown twice (an X11 one beside the new item) or
    // registered with a watcher that is gone, it would be wrong.
    m_sni->DropAll();
    m_xembed->DropAll();
    m_useSni = available;
    emit activeHostChanged(ActiveHost());
    emit iconsChanged();
    if (ActiveHost() != Host::None)
        broadcastTaskbarCreated();
}

void DesktopNotifyArea::xembedHostChanged(bool available)
{
    // The X11 area has forgotten its icons by itself; while a D-Bus host serves it has none.
    if (m_useSni)
        return;
    emit activeHostChanged(ActiveHost());
    emit iconsChanged();
    if (available)
        broadcastTaskbarCreated();
}

void DesktopNotifyArea::broadcastTaskbarCreated()
{
    m_messageWindows.Broadcast(MessageWindows::RegisterWindowMessage("TaskbarCreated"));
}

bool DesktopNotifyArea::ShellNotifyIcon(DWORD message, const NotifyIconData &data)
{
    return active().ShellNotifyIcon(message, data);
}

bool DesktopNotifyArea::HasIcon(HWND window, UINT id) const { return active().HasIcon(window, id); }

void DesktopNotifyArea::SetIconMenu(HWND window, UINT id, QMenu *menu)
{
    // Kept by the D-Bus area whichever host serves now: the next D-Bus host gets it too.
    m_sni->SetIconMenu(window, id, menu);
}

bool DesktopNotifyArea::IconMenuShown(HWND window, UINT id) const
{
    return m_useSni && m_sni->IconMenuShown(window, id);
}

void DesktopNotifyArea::WatchIcons(QObject *context, std::function<void()> changed)
{
    connect(this, &DesktopNotifyArea::iconsChanged, context, std::move(changed));
}

std::optional<QPoint> DesktopNotifyArea::ClickPosition() const
{
    return m_useSni ? m_sni->ClickPosition() : std::nullopt;
}
