#include "tray/DDTray.h"

#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/MessageWindows.h"
#include "platform/NotifyArea.h"
#include "platform/PopupMenu.h"
#include "platform/Timer.h"
#include "platform/TrayPlatform.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <set>

const UINT WM_TASKBARCREATED = MessageWindows::RegisterWindowMessage("TaskbarCreated");

namespace {
// The record's uID is 32 bits wide, too narrow for an object's address on 64-bit builds,
// so each live component takes a number of its own instead.
class IconIds {
public:
    static UINT acquire()
    {
        std::set<UINT> &ids = live();
        static UINT next = 1;
        while (next == 0 || ids.count(next))
            ++next;
        ids.insert(next);
        return next++;
    }
    static void release(UINT id) { live().erase(id); }

private:
    static std::set<UINT> &live()
    {
        static std::set<UINT> ids;
        return ids;
    }
};

// Leaves a flag false however the scope ends, unless its owner is gone by then.
class FlagScope {
public:
    FlagScope(QObject *owner, bool &flag) : m_owner(owner), m_flag(flag) { m_flag = true; }
    ~FlagScope()
    {
        if (m_owner)
            m_flag = false;
    }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    QPointer<QObject> m_owner;
    bool &m_flag;
};
}  // namespace

DWORD GetShellMajorVersion(const NotifyArea &area) { return area.ShellMajorVersion(); }

TDDTrayIcon::TDDTrayIcon(QObject *owner, TrayPlatform &platform, TComponentState state)
    : QObject(owner),
      FPlatform(platform),
      FComponentState(state),
      FIcon(platform.application().Icon()),
      FChangeLink(std::make_unique<TChangeLink>([this](QObject *sender) { ImageListChange(sender); })),
      FTimer(std::make_unique<TTimer>()),
      FStrandedTimer(std::make_unique<QTimer>())
{
    FWindowHandle = FPlatform.messageWindows().Allocate([this](TMessage &message) { WndProc(message); });

    FTimer->SetEnabled(false);
    FTimer->OnTimer = TNotifyEvent(this, [this](QObject *sender) { TimerTick(sender); });
    FTimer->SetInterval(1000);

    FShell5 = GetShellMajorVersion(FPlatform.notifyArea()) >= 5;
    FIconData = NotifyIconData(FShell5 ? NotifyIconData::Layout::Long : NotifyIconData::Layout::Short);
    FID = IconIds::acquire();

    if (!designing()) {
        FIconData.setCbSize(static_cast<DWORD>(FIconData.size()));
        FIconData.setHWnd(FWindowHandle);
        FIconData.setUID(FID);
        FIconData.setUFlags(NIF_MESSAGE | NIF_ICON);
        FIconData.setUCallbackMessage(WM_TRAYNOTIFY);
        FIconData.setHIcon(FIcon.Handle());
        bindApplication();
        FStrandedTimer->setSingleShot(true);
        FStrandedTimer->setInterval(TrayAbsenceGraceMs);
        QObject::connect(FStrandedTimer.get(), &QTimer::timeout, this, [this] { endStranding(); });
        FPlatform.notifyArea().WatchIcons(this, [this] { watchForStranding(); });
    }

    // The field only: the icon is added by Loaded().
    FEnabled = true;
}

TDDTrayIcon::~TDDTrayIcon()
{
    disconnect(FPopupMenuWatch);
    disconnect(FIconsWatch);
    if (!designing()) {
        DeleteIcon();
        FPlatform.notifyArea().SetIconMenu(FWindowHandle, FID, nullptr);
    }
    FPlatform.messageWindows().Deallocate(FWindowHandle);
    // A minimise or restore after this must not reach a component that no longer exists.
    FPlatform.application().ReleaseNotificationsOf(this);
    FTimer.reset();
    FChangeLink.reset();  // unregisters from Icons
    IconIds::release(FID);
}

void TDDTrayIcon::Loaded()
{
    FComponentState.setFlag(csLoading, false);

    if (!FIcons)
        FIcon = FPlatform.application().Icon();
    else
        FIcon.Assign(FIcons->GetIcon(FIconIndex));  // no range test: outside the list gives no picture

    if (!designing() && FEnabled)
        ApplyEnabled();
    // The add above carried the picture the record already held; bring the shell up to date.
    UpdateIcon();
}

bool TDDTrayIcon::Animate() const { return FTimer->Enabled(); }

void TDDTrayIcon::SetAnimate(bool value) { FTimer->SetEnabled(value); }

void TDDTrayIcon::SetEnabled(bool value)
{
    if (value == FEnabled && !FForceEnable)
        return;
    FEnabled = value;
    if (designing() || loading())
        return;  // Loaded() acts on the value
    ApplyEnabled();
}

void TDDTrayIcon::SetHint(const QString &value)
{
    if (value == FHint)
        return;
    FHint = value;
    FIconData.setTip(value);
    const UINT flags = FIconData.uFlags();
    FIconData.setUFlags(value.isEmpty() ? flags & ~NIF_TIP : flags | NIF_TIP);
    // Also while loading: a modify before the add fails harmlessly, and the add carries the tip.
    UpdateIcon();
}

void TDDTrayIcon::SetPopupMenu(TPopupMenu *value)
{
    if (value == FPopupMenu)
        return;
    disconnect(FPopupMenuWatch);
    FPopupMenu = value;
    // A menu with another owner would otherwise leave a dangling reference behind it.
    if (value)
        FPopupMenuWatch = connect(value, &QObject::destroyed, this,
                                  [this](QObject *gone) { Notification(gone, opRemove); });
    // A host that draws icon menus itself shows this one.
    if (!designing())
        FPlatform.notifyArea().SetIconMenu(FWindowHandle, FID, exportedMenu());
}

void TDDTrayIcon::SetPopupMenuOn(TDDTrayIconClicks value)
{
    if (value == FPopupMenuOn)
        return;
    FPopupMenuOn = value;
    if (!designing())
        FPlatform.notifyArea().SetIconMenu(FWindowHandle, FID, exportedMenu());
}

QMenu *TDDTrayIcon::exportedMenu() const
{
    const bool rightButton =
        FPopupMenuOn == ticRightClick || FPopupMenuOn == ticRightDblClick || FPopupMenuOn == ticRightClickUp;
    return rightButton ? FPopupMenu : nullptr;
}

void TDDTrayIcon::SetIcons(TImageList *value)
{
    if (FIcons) {
        disconnect(FIconsWatch);
        // Through the link: a list that is being destroyed has already let it go.
        if (TImageList *registered = FChangeLink->Sender())
            registered->UnRegisterChanges(FChangeLink.get());
    }
    FIcons = value;
    if (value) {
        value->RegisterChanges(FChangeLink.get());
        FIconsWatch = connect(value, &QObject::destroyed, this,
                              [this](QObject *gone) { Notification(gone, opRemove); });
    }
    if (loading())
        return;  // Loaded() takes the picture
    SetIconIndex(FIconIndex);
}

void TDDTrayIcon::ImageListChange(QObject *sender)
{
    if (sender && sender == FIcons)
        SetIconIndex(FIconIndex);
}

void TDDTrayIcon::SetIconIndex(int value)
{
    // No early return for an unchanged value: a changed list and the animation re-take the
    // picture through here. A value outside the list is kept, so the animation counts on from it.
    FIconIndex = value;
    if (FIcons && value >= 0 && value < FIcons->Count())
        FIcon.Assign(FIcons->GetIcon(value));
    else
        FIcon = FPlatform.application().Icon();
    UpdateIcon();
}

int TDDTrayIcon::Interval() const { return FTimer->Interval(); }

void TDDTrayIcon::SetInterval(int value) { FTimer->SetInterval(value); }

void TDDTrayIcon::Notification(QObject *component, TOperation operation)
{
    if (operation != opRemove || !component)
        return;
    if (component == FPopupMenu) {
        disconnect(FPopupMenuWatch);
        FPopupMenu = nullptr;
        if (!designing())
            FPlatform.notifyArea().SetIconMenu(FWindowHandle, FID, nullptr);
    } else if (component == FIcons) {
        SetIcons(nullptr);
    }
}

void TDDTrayIcon::UpdateIcon()
{
    if (designing())
        return;
    FIconData.setHIcon(FIcon.Handle());
    FPlatform.notifyArea().ShellNotifyIcon(NIM_MODIFY, FIconData);
}

void TDDTrayIcon::ApplyEnabled()
{
    if (FEnabled) {
        if (!FPlatform.notifyArea().ShellNotifyIcon(NIM_ADD, FIconData))
            FEnabled = false;
        // Also after a failed add: the application's notifications follow the last component
        // that tried to show itself.
        bindApplication();
    } else {
        DeleteIcon();
    }
    watchForStranding();
}

bool TDDTrayIcon::InNotificationArea() const
{
    return FEnabled && !designing() && FPlatform.notifyArea().HasIcon(FIconData.hWnd(), FIconData.uID());
}

void TDDTrayIcon::DeleteIcon() { FPlatform.notifyArea().ShellNotifyIcon(NIM_DELETE, FIconData); }

void TDDTrayIcon::bindApplication()
{
    Application &application = FPlatform.application();
    application.OnMinimize = TNotifyEvent(this, [this](QObject *sender) { AppMinimize(sender); });
    application.OnRestore = TNotifyEvent(this, [this](QObject *sender) { AppRestore(sender); });
}

void TDDTrayIcon::WndProc(TMessage &message)
{
    const QPointer<TDDTrayIcon> alive(this);
    message.Result = 0;
    switch (message.Msg) {
    case WM_QUERYENDSESSION: {
        bool allowSessionToEnd = true;
        DoQueryEndSession(allowSessionToEnd);
        message.Result = allowSessionToEnd ? 1 : 0;
        break;
    }
    case WM_ENDSESSION:
        DoEndSession();
        if (alive && message.WParam == 1)
            DeleteIcon();
        break;
    case WM_TRAYNOTIFY:
        // wParam names the icon; each component has only one, so it is not looked at.
        switch (message.LParam) {
        case WM_LBUTTONDOWN:
            DoLButtonDown();
            break;
        case WM_LBUTTONUP:
            DoLButtonUp();
            break;
        case WM_LBUTTONDBLCLK:
            DoLButtonDblClick();
            break;
        case WM_RBUTTONDOWN:
            DoRButtonDown();
            break;
        case WM_RBUTTONUP:
            DoRButtonUp();
            break;
        case WM_RBUTTONDBLCLK:
            DoRButtonDblClick();
            break;
        case NIN_BALLOONHIDE:
            raise(OnBalloonHintHide);
            break;
        case NIN_BALLOONTIMEOUT:
            raise(OnBalloonHintClose);
            break;
        case NIN_BALLOONUSERCLICK:
            raise(OnBalloonHintClick);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    if (alive && message.Msg == WM_TASKBARCREATED)
        taskbarCreated();
}

void TDDTrayIcon::taskbarCreated()
{
    // A disabled icon, or one whose add failed, stays away.
    if (!FEnabled)
        return;
    try {
        FlagScope force(this, FForceEnable);
        SetEnabled(true);
    } catch (...) {
        // A tray host that comes back must not take the program down with it.
    }
}

void TDDTrayIcon::raise(const TNotifyEvent &event)
{
    // A copy: the handler may assign the event anew while it runs.
    const TNotifyEvent handler = event;
    handler(this);
}

void TDDTrayIcon::click(TDDTrayIconClicks kind, TNotifyEvent TDDTrayIcon::*event)
{
    // Restoring and the menu run handlers that may destroy this component.
    const QPointer<TDDTrayIcon> alive(this);
    if (FRestoreOn == kind)
        RestoreApp();
    if (!alive)
        return;
    if (FPopupMenuOn == kind)
        ShowPopup();
    if (!alive)
        return;
    raise(this->*event);
}

void TDDTrayIcon::DoLButtonDown() { click(ticLeftClick, &TDDTrayIcon::OnLButtonDown); }
void TDDTrayIcon::DoLButtonUp() { click(ticLeftClickUp, &TDDTrayIcon::OnLButtonUp); }
void TDDTrayIcon::DoLButtonDblClick() { click(ticLeftDblClick, &TDDTrayIcon::OnLButtonDblClick); }
void TDDTrayIcon::DoRButtonDown() { click(ticRightClick, &TDDTrayIcon::OnRButtonDown); }
void TDDTrayIcon::DoRButtonUp() { click(ticRightClickUp, &TDDTrayIcon::OnRButtonUp); }
void TDDTrayIcon::DoRButtonDblClick() { click(ticRightDblClick, &TDDTrayIcon::OnRButtonDblClick); }

void TDDTrayIcon::ShowPopup()
{
    if (!FPopupMenu)
        return;
    const QPoint position = FPlatform.GetCursorPos();
    auto *form = qobject_cast<QWidget *>(Owner());
    // Unless its form is the foreground window, the menu would not close on a click elsewhere.
    if (form && form->isWindow())
        FPlatform.SetForegroundWindow(form);

    FlagScope inPopup(this, FInPopup);
    // The menu runs its own event loop; callbacks that arrive meanwhile are dispatched, but
    // FInPopup keeps them from restoring.
    FPopupMenu->Popup(position.x(), position.y());
}

void TDDTrayIcon::MinimizeApp()
{
    Application &application = FPlatform.application();
    application.SysCommand(SC_MINIMIZE);
    // Only an icon that is in the notification area can bring the application back: without
    // one (no tray host, the icon refused, the host gone) it stays minimised on the taskbar.
    if (FEnabled && FHideOnMinimize && InNotificationArea())
        application.ShowWindow(SW_HIDE);
    watchForStranding();
    DoMinimizeApp();
}

bool TDDTrayIcon::Stranded() const { return FStrandedTimer->isActive(); }

void TDDTrayIcon::watchForStranding()
{
    if (designing())
        return;
    const bool stranded = FPlatform.application().IsHidden() && !InNotificationArea();
    // Only started, never restarted: the grace counts from when the icon was last seen.
    if (!stranded)
        FStrandedTimer->stop();
    else if (!FStrandedTimer->isActive())
        FStrandedTimer->start();
}

void TDDTrayIcon::endStranding()
{
    Application &application = FPlatform.application();
    if (!application.IsHidden() || InNotificationArea())
        return;
    qWarning("Tray icon: no icon in the notification area for %d s while hidden; the window is back "
             "on the taskbar",
             TrayAbsenceGraceMs / 1000);
    // Within reach again, but not in the user's way: iconic, without the focus.
    application.ShowWindow(SW_SHOWMINNOACTIVE);
}

bool TDDTrayIcon::MenuOpen() const
{
    // A host that draws the menu itself keeps it open just as our own popup's loop does.
    return FInPopup || (!designing() && FPlatform.notifyArea().IconMenuShown(FWindowHandle, FID));
}

void TDDTrayIcon::RestoreApp()
{
    if (MenuOpen())
        return;
    Application &application = FPlatform.application();
    const QPointer<TDDTrayIcon> alive(this);
    FlagScope inRestore(this, FInRestore);
    // The application's own restore raises its restore notification, which comes back to
    // AppRestore while FInRestore is set and is ignored there.
    application.SysCommand(SC_RESTORE);
    if (!alive)
        return;
    if (FEnabled) {
        application.ShowWindow(SW_RESTORE);
        application.BringToFront();
    }
    watchForStranding();
    DoRestoreApp();
}

void TDDTrayIcon::AppMinimize(QObject *) { MinimizeApp(); }

void TDDTrayIcon::AppRestore(QObject *)
{
    if (!FInRestore)
        RestoreApp();
}

void TDDTrayIcon::TimerTick(QObject *)
{
    if (!FIcons || designing())
        return;
    const int count = FIcons->Count();
    SetIconIndex(FIconIndex < count - 1 ? FIconIndex + 1 : 0);
}

void TDDTrayIcon::DoQueryEndSession(bool &AllowSessionToEnd)
{
    const TDDQueryEndSessionEvent handler = OnQueryEndSession;
    if (handler)
        handler(this, AllowSessionToEnd);
}

void TDDTrayIcon::DoEndSession() { raise(OnEndSession); }
void TDDTrayIcon::DoMinimizeApp() { raise(OnMinimizeApp); }
void TDDTrayIcon::DoRestoreApp() { raise(OnRestoreApp); }
