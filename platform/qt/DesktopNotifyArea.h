#pragma once

#include "platform/NotifyArea.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

class MessageWindows;
class QtNotifyArea;
class SniNotifyArea;
class StatusNotifierWatch;

// The notification area the program uses: a StatusNotifierItem host when one is available on
// the session bus, else the X11 tray (XEmbed), so that a desktop with both shows one icon.
//
// Which host serves is decided again whenever hosts come and go (seen through D-Bus signals
// and the X11 tray's notice, never polled): the icons of the host given up are forgotten, and
// when a host takes over (a StatusNotifierItem host appearing or coming back, or an X11 tray
// while there is none) "TaskbarCreated" is broadcast so that owners put their icons back.
class DesktopNotifyArea : public QObject, public NotifyArea {
    Q_OBJECT
public:
    enum class Host { None, XEmbed, StatusNotifier };

    // Items registered on D-Bus take id as their Id; the hosts are watched on bus.
    DesktopNotifyArea(MessageWindows &messageWindows, const QString &id,
                      const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DesktopNotifyArea() override;

    bool ShellNotifyIcon(DWORD message, const NotifyIconData &data) override;
    DWORD ShellMajorVersion() const override { return 6; }
    bool HasIcon(HWND window, UINT id) const override;
    void SetIconMenu(HWND window, UINT id, QMenu *menu) override;
    bool IconMenuShown(HWND window, UINT id) const override;
    bool DrawsIconMenus() const override { return m_useSni; }
    void WatchIcons(QObject *context, std::function<void()> changed) override;
    std::optional<QPoint> ClickPosition() const override;

    // The host that takes icons now.
    Host ActiveHost() const;

    QtNotifyArea &XEmbedArea() const { return *m_xembed; }
    SniNotifyArea &StatusNotifierArea() const { return *m_sni; }
    StatusNotifierWatch &Watch() const { return *m_watch; }

signals:
    void activeHostChanged(DesktopNotifyArea::Host host);
    // HasIcon may answer otherwise for some icon.
    void iconsChanged();

private:
    NotifyArea &active() const;
    void statusNotifierHostChanged(bool available);
    void xembedHostChanged(bool available);
    void broadcastTaskbarCreated();

    MessageWindows &m_messageWindows;
    std::unique_ptr<StatusNotifierWatch> m_watch;
    std::unique_ptr<SniNotifyArea> m_sni;
    std::unique_ptr<QtNotifyArea> m_xembed;
    bool m_useSni = false;
};
