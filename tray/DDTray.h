#pragma once

// DDTray: a reusable tray icon. TDDTrayIcon keeps one icon in the desktop's notification area,
// turns mouse actions on it into a restore of the application, a popup menu and events, puts
// the icon back when the tray host comes back, hides the application when it is minimised,
// can animate its picture from an image list, and answers the session-end messages.

#include "platform/Icon.h"
#include "platform/Messages.h"
#include "platform/NotifyEvent.h"
#include "platform/NotifyIconData.h"

#include <QFlags>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class NotifyArea;
class QMenu;
class QTimer;
class TChangeLink;
class TImageList;
class TPopupMenu;
class TTimer;
class TrayPlatform;

// The mouse actions on the icon that RestoreOn and PopupMenuOn can name. Each but ticNone
// stands for one mouse message in the tray callback's lParam.
enum TDDTrayIconClicks : int {
    ticNone = 0,           // never matches a click
    ticLeftClick = 1,      // WM_LBUTTONDOWN: the left button goes down
    ticLeftDblClick = 2,   // WM_LBUTTONDBLCLK
    ticLeftClickUp = 3,    // WM_LBUTTONUP
    ticRightClick = 4,     // WM_RBUTTONDOWN: the right button goes down
    ticRightDblClick = 5,  // WM_RBUTTONDBLCLK
    ticRightClickUp = 6,   // WM_RBUTTONUP
};

// Asked when the desktop session is about to end; a handler sets AllowSessionToEnd to false
// to ask the desktop not to end it.
using TDDQueryEndSessionEvent = std::function<void(QObject *Sender, bool &AllowSessionToEnd)>;

// Where a component is in its life. csLoading: its owner is still setting it up and will call
// Loaded() when done; csDesigning: a stand-in for a visual designer, used only by tests, in
// which the component touches neither the notification area nor the application.
enum TComponentStateFlag { csLoading = 0x1, csDesigning = 0x2 };
Q_DECLARE_FLAGS(TComponentState, TComponentStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComponentState)

enum TOperation { opInsert, opRemove };

// The callback message every tray icon asks the notification area for.
inline constexpr UINT WM_TRAYNOTIFY = 0x2422;  // 9250
// The message the desktop broadcasts when a tray host appears again; registered before any
// tray icon exists.
extern const UINT WM_TASKBARCREATED;

// The shell's major version as the notification area reports it (0 when it cannot tell).
DWORD GetShellMajorVersion(const NotifyArea &area);

class TDDTrayIcon : public QObject {
    Q_OBJECT
public:
    // The owner (normally a form) deletes the component with itself. The platform's services
    // must outlive the component. A form that builds the component passes csLoading, sets its
    // properties and then calls Loaded(), which puts the icon into the notification area.
    TDDTrayIcon(QObject *owner, TrayPlatform &platform, TComponentState state = {});
    ~TDDTrayIcon() override;

    QObject *Owner() const { return parent(); }
    TComponentState ComponentState() const { return FComponentState; }
    // Ends loading: takes the picture and, if Enabled, adds the icon.
    virtual void Loaded();

    // --- Properties ---

    // Whether the animation timer runs (see Icons, IconIndex, Interval).
    virtual bool Animate() const;
    virtual void SetAnimate(bool value);
    // The icon is meant to be in the notification area. Setting true adds it (and takes over
    // the application's minimise and restore notifications again), false removes it. A failed
    // add leaves it false.
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    // Hide the application window when the application is minimised, leaving only the icon.
    bool HideOnMinimize() const { return FHideOnMinimize; }
    void SetHideOnMinimize(bool value) { FHideOnMinimize = value; }
    // The icon's tip text.
    QString Hint() const { return FHint; }
    virtual void SetHint(const QString &value);
    // The menu ShowPopup shows. Not owned; cleared when the menu is destroyed.
    TPopupMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *value);
    // The image list that supplies the picture. Not owned; cleared when the list is destroyed.
    TImageList *Icons() const { return FIcons; }
    virtual void SetIcons(TImageList *value);
    // The picture's index in Icons; outside the list the application's icon is shown.
    int IconIndex() const { return FIconIndex; }
    virtual void SetIconIndex(int value);
    // Milliseconds between animation steps; 0 stops the steps.
    virtual int Interval() const;
    virtual void SetInterval(int value);
    // The click kind that restores the application.
    TDDTrayIconClicks RestoreOn() const { return FRestoreOn; }
    void SetRestoreOn(TDDTrayIconClicks value) { FRestoreOn = value; }
    // The click kind that shows PopupMenu. A host that draws icon menus itself shows them on
    // its own secondary press, so it is given PopupMenu only when this is a right-button kind;
    // with any other kind the host's presses reach the component as clicks.
    TDDTrayIconClicks PopupMenuOn() const { return FPopupMenuOn; }
    void SetPopupMenuOn(TDDTrayIconClicks value);

    // --- Events (each raised with the component as sender, skipped when not assigned) ---

    TNotifyEvent OnBalloonHintHide;
    TNotifyEvent OnBalloonHintClose;
    TNotifyEvent OnBalloonHintClick;
    TNotifyEvent OnMinimizeApp;
    TNotifyEvent OnRestoreApp;
    TNotifyEvent OnLButtonDown;
    TNotifyEvent OnLButtonUp;
    TNotifyEvent OnLButtonDblClick;
    TNotifyEvent OnRButtonDown;
    TNotifyEvent OnRButtonUp;
    TNotifyEvent OnRButtonDblClick;
    TNotifyEvent OnEndSession;
    TDDQueryEndSessionEvent OnQueryEndSession;

    // --- Operations ---

    // Sends the current picture to the notification area.
    void UpdateIcon();
    // Adds the icon if Enabled (and takes over the application's notifications), else removes it.
    void ApplyEnabled();
    // Removes the icon from the notification area.
    void DeleteIcon();
    // Whether the icon is in the notification area now: enabled, and shown by the area
    // (which forgets its icons while no tray host runs).
    bool InNotificationArea() const;
    // The hidden window's procedure: tray callbacks, session end, the tray host's return.
    void WndProc(TMessage &message);
    // Shows PopupMenu at the mouse position and returns when it has closed.
    void ShowPopup();
    // Minimises the application; hides it to the icon when Enabled and HideOnMinimize and the
    // icon is in the notification area.
    void MinimizeApp();
    // Restores the application and brings it to the front. Does nothing while the menu is open.
    void RestoreApp();
    // Whether the icon's menu is open: shown by ShowPopup, or by a tray host that draws it.
    bool MenuOpen() const;

    // How long the application may stay hidden while its icon is not in the notification area
    // (the tray host gone, the icon refused or dropped) before it comes back as a minimised
    // window with its taskbar entry, so that it is never out of reach. Longer than a tray
    // host's ordinary restart, so that such a restart does not bring the window up.
    static constexpr int TrayAbsenceGraceMs = 15000;
    // Whether the application is hidden with no icon to bring it back, and the grace runs.
    bool Stranded() const;

    // The record every request of this component carries.
    const NotifyIconData &IconData() const { return FIconData; }
    // The component's hidden message window.
    HWND WindowHandle() const { return FWindowHandle; }
    // The picture the icon shows (its handle is the record's hIcon after UpdateIcon).
    const TIcon &Icon() const { return FIcon; }

protected:
    // Removal notice: component is going away (opRemove).
    virtual void Notification(QObject *component, TOperation operation);

    virtual void DoQueryEndSession(bool &AllowSessionToEnd);
    virtual void DoEndSession();
    virtual void DoLButtonDown();
    virtual void DoLButtonUp();
    virtual void DoLButtonDblClick();
    virtual void DoRButtonDown();
    virtual void DoRButtonUp();
    virtual void DoRButtonDblClick();
    virtual void DoMinimizeApp();
    virtual void DoRestoreApp();

    void ImageListChange(QObject *sender);
    void AppMinimize(QObject *sender);
    void AppRestore(QObject *sender);
    void TimerTick(QObject *sender);

    TTimer *Timer() const { return FTimer.get(); }
    // Runs while the application is stranded; its interval is TrayAbsenceGraceMs.
    QTimer *StrandedTimer() const { return FStrandedTimer.get(); }
    bool InPopup() const { return FInPopup; }
    bool InRestore() const { return FInRestore; }

private:
    bool designing() const { return FComponentState.testFlag(csDesigning); }
    bool loading() const { return FComponentState.testFlag(csLoading); }
    void bindApplication();
    void click(TDDTrayIconClicks kind, TNotifyEvent TDDTrayIcon::*event);
    void raise(const TNotifyEvent &event);
    void taskbarCreated();
    QMenu *exportedMenu() const;
    void watchForStranding();
    void endStranding();

    TrayPlatform &FPlatform;
    TComponentState FComponentState;

    NotifyIconData FIconData;
    bool FShell5 = false;
    UINT FID = 0;
    TIcon FIcon;
    std::unique_ptr<TChangeLink> FChangeLink;
    std::unique_ptr<TTimer> FTimer;
    std::unique_ptr<QTimer> FStrandedTimer;
    HWND FWindowHandle = 0;

    bool FEnabled = false;
    bool FHideOnMinimize = true;
    QString FHint;
    TPopupMenu *FPopupMenu = nullptr;
    TImageList *FIcons = nullptr;
    int FIconIndex = 0;
    TDDTrayIconClicks FRestoreOn = ticLeftDblClick;
    TDDTrayIconClicks FPopupMenuOn = ticRightClickUp;

    QMetaObject::Connection FPopupMenuWatch;
    QMetaObject::Connection FIconsWatch;

    bool FInPopup = false;
    bool FInRestore = false;
    bool FForceEnable = false;
};
