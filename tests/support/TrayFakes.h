#pragma once

// Stand-ins for the desktop behind a tray icon: a notification area that records every
// request with a copy of the record's bytes, an application window that records what was
// done to it, a popup menu that can act while it is "open", and the platform bundle.

#include "platform/Application.h"
#include "platform/ApplicationWindow.h"
#include "platform/MessageWindows.h"
#include "platform/NotifyArea.h"
#include "platform/NotifyIconData.h"
#include "platform/PopupMenu.h"
#include "platform/SessionEvents.h"
#include "platform/TrayPlatform.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSet>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QtEndian>

#include <functional>
#include <stdexcept>

struct NotifyRequest {
    DWORD message = 0;
    QByteArray record;

    quint32 field(int offset) const { return qFromLittleEndian<quint32>(record.constData() + offset); }
    quint32 hWnd() const { return field(4); }
    quint32 uID() const { return field(8); }
    quint32 uFlags() const { return field(12); }
    quint32 hIcon() const { return field(20); }
    QByteArray tip() const { return QByteArray(record.constData() + 24); }
};

class FakeNotifyArea : public NotifyArea {
public:
    bool ShellNotifyIcon(DWORD message, const NotifyIconData &data) override
    {
        requests.append({message, data.bytes()});
        if (log)
            log->append(QStringLiteral("request %1").arg(message));
        if (message == NIM_ADD && throwOnAdd)
            throw std::runtime_error("notification area failed");
        const auto key = qMakePair(data.hWnd(), data.uID());
        // Like every real area: an icon that is there already is not added again.
        if (message == NIM_ADD && shown.contains(key))
            return false;
        if (message == NIM_ADD && !failAdds)
            shown.insert(key);
        if (message == NIM_DELETE)
            shown.remove(key);
        return !(message == NIM_ADD && failAdds);
    }
    DWORD ShellMajorVersion() const override { return version; }
    bool HasIcon(HWND window, UINT id) const override { return shown.contains(qMakePair(window, id)); }
    void SetIconMenu(HWND window, UINT id, QMenu *menu) override
    {
        if (menu)
            menus.insert(qMakePair(window, id), menu);
        else
            menus.remove(qMakePair(window, id));
    }
    bool IconMenuShown(HWND, UINT) const override { return hostShowsMenu; }
    bool DrawsIconMenus() const override { return drawsMenus; }
    void WatchIcons(QObject *context, std::function<void()> changed) override
    {
        watchers.append({context, std::move(changed)});
    }
    // What a real area does when icons come or go by themselves (a host gone, an icon
    // dropped): tells whoever watches.
    void iconsChanged()
    {
        const auto current = watchers;
        for (const auto &[context, changed] : current) {
            if (context)
                changed();
        }
    }

    QList<DWORD> messages() const
    {
        QList<DWORD> result;
        for (const NotifyRequest &request : requests)
            result.append(request.message);
        return result;
    }

    DWORD version = 6;
    bool failAdds = false;
    bool throwOnAdd = false;
    QList<NotifyRequest> requests;
    QSet<QPair<HWND, UINT>> shown;
    QHash<QPair<HWND, UINT>, QMenu *> menus;  // what SetIconMenu was told
    bool hostShowsMenu = false;
    bool drawsMenus = false;
    QList<QPair<QPointer<QObject>, std::function<void()>>> watchers;
    QStringList *log = nullptr;
};

class FakeApplicationWindow : public ApplicationWindow {
public:
    void minimizeWindows() override { calls.append("minimize"); }
    void hideWindows() override { calls.append("hide"); }
    void showWindows() override { calls.append("show"); }
    void bringToFront() override { calls.append("front"); }
    QStringList calls;
};

class FakeTrayPlatform : public TrayPlatform {
public:
    using TrayPlatform::TrayPlatform;
    QPoint GetCursorPos() const override { return cursor; }
    void SetForegroundWindow(QWidget *form) override
    {
        foreground.append(form);
        if (log)
            log->append("foreground");
    }

    QPoint cursor{300, 200};
    QList<QWidget *> foreground;
    QStringList *log = nullptr;
};

// Popup(x, y) records where it was shown and runs whileOpen as if from inside the menu's
// own event loop; it throws when asked to.
class FakePopupMenu : public TPopupMenu {
public:
    void Popup(int x, int y) override
    {
        shownAt.append(QPoint(x, y));
        if (log)
            log->append("popup");
        if (whileOpen)
            whileOpen();
        if (throwOnPopup)
            throw std::runtime_error("menu failed");
        if (log)
            log->append("popup closed");
    }

    QList<QPoint> shownAt;
    std::function<void()> whileOpen;
    bool throwOnPopup = false;
    QStringList *log = nullptr;
};

// The session manager as a test scripts it: each call is what the backend would report.
class FakeSessionEvents : public SessionEvents {
public:
    void commit() { emit commitRequested(); }
    void quit() { emit quitting(); }
    // Plays a script of words: "commit" and "quit".
    void play(const QStringList &script)
    {
        for (const QString &step : script) {
            if (step == QLatin1String("commit"))
                commit();
            else if (step == QLatin1String("quit"))
                quit();
            else
                qFatal("unknown session step %s", qPrintable(step));
        }
    }
};

// One desktop for a test: application (with its window), message windows, notification area.
struct TrayDesktop {
    TrayDesktop()
    {
        application.SetIcon(solidIcon(Qt::gray));
        application.SetMainWindow(&window);
    }

    static QIcon solidIcon(const QColor &colour)
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return QIcon(pixmap);
    }
    static QImage solidImage(const QColor &colour)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }
    // The colour of the picture behind an icon handle; invalid for handle 0.
    static QColor colourOf(quint32 handle)
    {
        const QIcon icon = TIcon::FromHandle(handle);
        if (icon.isNull())
            return QColor();
        return icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8);
    }

    Application application;
    FakeApplicationWindow window;
    MessageWindows messageWindows;
    FakeNotifyArea area;
    FakeTrayPlatform platform{application, messageWindows, area};
};
