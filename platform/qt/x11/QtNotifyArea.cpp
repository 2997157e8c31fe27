#include "platform/qt/x11/QtNotifyArea.h"

#include "platform/Icon.h"
#include "platform/MessageWindows.h"
#include "platform/NotifyIconData.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformsystemtrayicon.h>
#include <qpa/qplatformtheme.h>

#include <memory>

namespace {
QObject *nativeInterface()
{
    return QGuiApplication::platformNativeInterface();
}

// A record may name no picture (or one that is gone); the desktop then shows an empty icon.
QIcon pictureOf(const NotifyIconData &data)
{
    const QIcon picture = TIcon::FromHandle(data.hIcon());
    if (!picture.isNull())
        return picture;
    static const QIcon blank = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    return blank;
}
}  // namespace

QtNotifyArea::QtNotifyArea(MessageWindows &messageWindows, QObject *parent)
    : QObject(parent), m_messageWindows(messageWindows)
{
    // Asking once also makes the X11 platform start watching the tray host.
    m_trayWindow = currentTrayWindow();
    QObject *native = nativeInterface();
    if (native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0) {
        // The signal belongs to the X11 platform plugin, so it can only be named, not pointed to.
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this,
                SLOT(systemTrayWindowChanged(QScreen*)));
    }
    // Qt may dock an icon's window only later (when it finds the tray host): its title must
    // follow the tip whenever it is shown or its tip changes.
    qApp->installEventFilter(this);
}

bool QtNotifyArea::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::ToolTipChange) && watched->isWidgetType()
        && qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") == 0) {
        auto *dock = static_cast<QWidget *>(watched);
        if (dock->windowTitle() != dock->toolTip())
            dock->setWindowTitle(dock->toolTip());
    }
    // Qt's docked icon reports a second press of the left button within the double-click time
    // as a double click, and drops that of the right button. The component is told of it as of
    // the left one (the double click, then the release), and its click settings decide.
    if (event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        for (auto it = m_icons.cbegin(); it != m_icons.cend(); ++it) {
            if (it->dockWindow && it->dockWindow == watched) {
                deliver(it.key(), WM_RBUTTONDBLCLK, WM_RBUTTONUP);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QtNotifyArea::~QtNotifyArea()
{
    for (Entry &entry : m_icons)
        delete entry.icon;
}

quintptr QtNotifyArea::currentTrayWindow()
{
    auto *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return 0;
    return reinterpret_cast<quintptr>(native->nativeResourceForScreen("traywindow", screen));
}

bool QtNotifyArea::ShellNotifyIcon(DWORD message, const NotifyIconData &data)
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

bool QtNotifyArea::add(const NotifyIconData &data)
{
    const Key key(data.hWnd(), data.uID());
    if (m_icons.contains(key) || !currentTrayWindow() || !QtTrayIsXEmbed())
        return false;

    Entry entry;
    entry.icon = new QSystemTrayIcon(this);
    const UINT flags = data.uFlags();
    if (flags & NIF_ICON)
        entry.icon->setIcon(pictureOf(data));
    if (flags & NIF_TIP)
        entry.tip = data.tip();
    if (flags & NIF_MESSAGE) {
        entry.callbacks = true;
        entry.callbackMessage = data.uCallbackMessage();
    }
    entry.icon->setToolTip(entry.tip);
    connect(entry.icon, &QSystemTrayIcon::activated, this,
            [this, key](QSystemTrayIcon::ActivationReason reason) { activated(key, reason); });

    const QList<QWidget *> before = QApplication::topLevelWidgets();
    entry.icon->show();
    entry.dockWindow = findDockWindow(before);
    applyTip(entry);

    m_icons.insert(key, entry);
    return true;
}

bool QtNotifyArea::modify(const NotifyIconData &data)
{
    auto it = m_icons.find(Key(data.hWnd(), data.uID()));
    if (it == m_icons.end())
        return false;
    Entry &entry = it.value();
    const UINT flags = data.uFlags();
    if (flags & NIF_ICON)
        entry.icon->setIcon(pictureOf(data));
    if (flags & NIF_MESSAGE) {
        entry.callbacks = true;
        entry.callbackMessage = data.uCallbackMessage();
    }
    // Without NIF_TIP the tip field is not to be read, and the tip stays as it was.
    if (flags & NIF_TIP) {
        entry.tip = data.tip();
        entry.icon->setToolTip(entry.tip);
        applyTip(entry);
    }
    return true;
}

bool QtNotifyArea::remove(const NotifyIconData &data)
{
    const auto it = m_icons.find(Key(data.hWnd(), data.uID()));
    if (it == m_icons.end())
        return false;
    QSystemTrayIcon *icon = it->icon;
    m_icons.erase(it);
    discard(icon);
    return true;
}

void QtNotifyArea::discard(QSystemTrayIcon *icon)
{
    // A removal can come from a handler of this very icon's click, so it goes later.
    icon->disconnect();
    icon->hide();
    icon->deleteLater();
}

void QtNotifyArea::activated(Key key, QSystemTrayIcon::ActivationReason reason)
{
    UINT first = 0;
    UINT second = 0;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        first = WM_LBUTTONDOWN;
        second = WM_LBUTTONUP;
        break;
    case QSystemTrayIcon::Context:
        first = WM_RBUTTONDOWN;
        second = WM_RBUTTONUP;
        break;
    case QSystemTrayIcon::DoubleClick:
        first = WM_LBUTTONDBLCLK;
        second = WM_LBUTTONUP;
        break;
    default:
        return;
    }
    deliver(key, first, second);
}

void QtNotifyArea::deliver(Key key, UINT first, UINT second)
{
    const auto it = m_icons.constFind(key);
    if (it == m_icons.constEnd() || !it->callbacks)
        return;
    const UINT callback = it->callbackMessage;
    // Qt reports presses only; the release follows at once so that every click kind is seen.
    m_messageWindows.Send(key.first, callback, key.second, static_cast<LPARAM>(first));
    m_messageWindows.Send(key.first, callback, key.second, static_cast<LPARAM>(second));
}

QWidget *QtNotifyArea::findDockWindow(const QList<QWidget *> &before) const
{
    const QList<QWidget *> after = QApplication::topLevelWidgets();
    for (QWidget *widget : after) {
        if (!before.contains(widget) && qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget;
    }
    return nullptr;
}

void QtNotifyArea::applyTip(Entry &entry)
{
    if (entry.dockWindow)
        entry.dockWindow->setWindowTitle(entry.tip);
}

bool QtNotifyArea::HasIcon(HWND window, UINT id) const { return m_icons.contains(Key(window, id)); }

QRect QtNotifyArea::IconGeometry(HWND window, UINT id) const
{
    const auto it = m_icons.constFind(Key(window, id));
    return it == m_icons.constEnd() ? QRect() : it->icon->geometry();
}

QString QtNotifyArea::IconTip(HWND window, UINT id) const
{
    const auto it = m_icons.constFind(Key(window, id));
    return it == m_icons.constEnd() ? QString() : it->tip;
}

WId QtNotifyArea::IconWindow(HWND window, UINT id) const
{
    const auto it = m_icons.constFind(Key(window, id));
    return it == m_icons.constEnd() || !it->dockWindow ? 0 : it->dockWindow->winId();
}

void QtNotifyArea::dropAll()
{
    const QHash<Key, Entry> icons = std::exchange(m_icons, {});
    for (const Entry &entry : icons)
        discard(entry.icon);
}

bool QtNotifyArea::QtTrayIsXEmbed()
{
    // Qt's own first look, made here so that the answer is known: a platform tray icon from
    // the theme is a D-Bus item. Qt keeps its answer, and so do we.
    static const bool xembed = [] {
        QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
        const std::unique_ptr<QPlatformSystemTrayIcon> platformIcon(theme ? theme->createPlatformSystemTrayIcon()
                                                                          : nullptr);
        return !platformIcon;
    }();
    return xembed;
}

void QtNotifyArea::systemTrayWindowChanged(QScreen *)
{
    const quintptr trayWindow = currentTrayWindow();
    const bool available = trayWindow != 0;
    if (trayWindow == m_trayWindow)
        return;
    m_trayWindow = trayWindow;

    // Icons shown to a host that is gone are forgotten, as the desktop's own area forgets them;
    // left alone, Qt would dock them again by itself and a later re-add would be refused.
    dropAll();
    emit trayHostChanged(available);
    if (available && m_broadcasts)
        m_messageWindows.Broadcast(MessageWindows::RegisterWindowMessage("TaskbarCreated"));
}
