#include "app/unt_main.h"
#include "ui_unt_main.h"

#include "app/ToolbarKeyboard.h"
#include "app/WindowFont.h"
#include "app/browser/BrowserProfile.h"
#include "app/portal/PortalAddresses.h"
#include "app/resources/VisualResources.h"
#include "app/unt_login.h"
#include "platform/Application.h"
#include "platform/ApplicationWindow.h"
#include "platform/ImageList.h"
#include "platform/MessageWindows.h"
#include "platform/NotifyArea.h"
#include "platform/PopupMenu.h"
#include "platform/SessionEnd.h"
#include "platform/TrayPlatform.h"
#include "platform/qt/DefaultBrowser.h"
#include "tray/DDTray.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

// How the program came to end, for a test that waits for the end in vain
// (QT_LOGGING_RULES="quillmoor.window.commands.debug=true").
Q_LOGGING_CATEGORY(lcCommands, "quillmoor.window.commands", QtInfoMsg)

namespace {
QString portalUrl(TPortalPage page) { return QString::fromStdString(PortalUrl(page)); }

// A plain top-level widget is a pane to assistive technologies; the main window is a window
// (a frame to a screen reader), which they announce by its title when it comes to the front.
QAccessibleInterface *accessibleMainWindow(const QString &className, QObject *object)
{
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}
}  // namespace

TForm1::TForm1(Application &application, BrowserProfile &browsing, TrayPlatform &tray, SessionEnd &session,
               const ApplicationWindowFactory &makeApplicationWindow, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), m_application(application), m_browsing(browsing)
{
    static const bool windowRoleInstalled = [] {
        QAccessible::installFactory(&accessibleMainWindow);
        return true;
    }();
    Q_UNUSED(windowRoleInstalled);
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form1"));
    WindowFont::Apply(*this);
    setWindowIcon(m_application.Icon().Picture());
    ui->wb1->Attach(m_browsing.profile());
    // The home page is asked for first: the engine starts its page process and the request
    // while the rest of the window is built.
    FormCreate();

    il1 = new TImageList(VisualResources::ToolbarPictureSize, VisualResources::ToolbarPictureSize, this);
    il1->setObjectName(QStringLiteral("il1"));
    VisualResources::LoadToolbarPictures(*il1);
    applyToolbarPictures();
    ui->img1->SetPictures([](qreal ratio) { return VisualResources::Logo(VisualResources::PictureScaleFor(ratio)); });

    m_applicationWindow = makeApplicationWindow(*this, m_application);
    createTrayIcon(tray);
    watchForTrayHost(tray.messageWindows());

    connect(&session, &SessionEnd::ending, this, &TForm1::SessionEnding);
    connect(ui->btn3, &QToolButton::clicked, this, &TForm1::btn3Click);
    connect(ui->btn1, &QToolButton::clicked, this, &TForm1::btn1Click);
    connect(ui->btn2, &QToolButton::clicked, this, &TForm1::btn2Click);
    connect(ui->btn7, &QToolButton::clicked, this, &TForm1::btn7Click);
    connect(ui->btn9, &QToolButton::clicked, this, &TForm1::btn9Click);
    connect(ui->img1, &TImage::clicked, this, &TForm1::img1Click);
    // The commands and the logo in the order they stand.
    new ToolbarKeyboard(*this, {ui->btn3, ui->btn2, ui->btn1, ui->btn9, ui->btn7, ui->img1}, *ui->wb1);
    // The window opens with the keyboard in the page, as before the toolbar took the focus.
    ui->wb1->setFocus();

    resize(974, 562);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1()
{
    if (m_messageWindows)
        m_messageWindows->Deallocate(m_hostWatchWindow);
}

void TForm1::watchForTrayHost(MessageWindows &messageWindows)
{
    // The icon puts itself back when its host returns, but an icon whose add failed (no host
    // when the program started, as when it races the panel at log-in) stays off by the
    // component's rule. The window turns it on again when a host appears, so that the program
    // gets its icon and from then on hides to it.
    // The broadcast reaches the icon's own window too, in no set order: acting at once here
    // would let the icon, seeing itself enabled, add itself a second time, and the refused
    // second add would turn it off again. So the window looks once the broadcast is over.
    m_messageWindows = &messageWindows;
    m_hostWatchWindow = messageWindows.Allocate([this](TMessage &message) {
        if (message.Msg != WM_TASKBARCREATED)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (trycn1 && !trycn1->Enabled())
                    trycn1->SetEnabled(true);
            },
            Qt::QueuedConnection);
    });
}

void TForm1::createTrayIcon(TrayPlatform &tray)
{
    // Built like the rest of the form: the icon is made while loading, given its settings,
    // and put into the notification area when loading ends.
    trycn1 = new TDDTrayIcon(this, tray, csLoading);
    trycn1->setObjectName(QStringLiteral("trycn1"));

    pm1 = new TPopupMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    // Hosts that draw the menu themselves (GNOME's among them) open it on a single press and
    // keep the press that restores for a double one, which few users know: the menu itself
    // offers the way back there. Where the left press restores, the menu stays as it was.
    pm_showmain = pm1->addAction(QStringLiteral("显示主窗口"));
    pm_showmain->setObjectName(QStringLiteral("pm_showmain"));
    N1 = pm1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    pm_openweb = pm1->addAction(QStringLiteral("访问Zorvani"));
    pm_openweb->setObjectName(QStringLiteral("pm_openweb"));
    N2 = pm1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    pm_exit = pm1->addAction(QStringLiteral("退出程序"));
    pm_exit->setObjectName(QStringLiteral("pm_exit"));
    connect(pm_openweb, &QAction::triggered, this, &TForm1::img1Click);
    connect(pm_exit, &QAction::triggered, this, &TForm1::pm_exitClick);
    connect(pm_showmain, &QAction::triggered, this, &TForm1::pm_showmainClick);
    NotifyArea &area = tray.notifyArea();
    // Taken out of the menu rather than hidden: a screen reader lists a menu's hidden items too.
    const auto showWhereHostDrawsMenu = [this, &area] {
        const bool wanted = area.DrawsIconMenus();
        if (wanted == pm1->actions().contains(pm_showmain))
            return;
        if (wanted) {
            pm1->insertActions(pm1->actions().value(0), {pm_showmain, N1});
        } else {
            pm1->removeAction(pm_showmain);
            pm1->removeAction(N1);
        }
    };
    showWhereHostDrawsMenu();
    area.WatchIcons(this, showWhereHostDrawsMenu);

    trycn1->SetHint(QStringLiteral("Zorvani Quillmoor"));
    trycn1->SetPopupMenu(pm1);
    trycn1->SetRestoreOn(ticLeftClick);
    trycn1->SetPopupMenuOn(ticRightClick);
    trycn1->Loaded();
}

void TForm1::applyToolbarPictures()
{
    // Command buttons draw picture ImageIndex of il1; separators carry an index but draw none.
    // il1 holds the pictures at 1x; a button shows the same picture drawn for its screen's
    // device pixel ratio, so it is as sharp as its caption at 150 % and 200 %.
    const QList<QToolButton *> buttons = ui->tlb1->findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        const int index = button->property("ImageIndex").toInt();
        button->setIcon(index < il1->Count() ? VisualResources::ToolbarIcon(index) : QIcon());
    }
}

void TForm1::FormCreate()
{
    ui->wb1->NavigateTo(portalUrl(ppHome));
}

void TForm1::btn3Click()
{
    // Owned by the application, not by this window; it lives only as long as this call.
    Form2 = new TForm2(m_browsing);
    // Modal to the main window alone: the tray icon and its menu stay usable meanwhile.
    Form2->setWindowModality(Qt::WindowModal);
    Form2->winId();
    if (QWindow *dialogWindow = Form2->windowHandle())
        dialogWindow->setTransientParent(windowHandle());
    const auto destroyDialog = qScopeGuard([this] {
        delete Form2;
        Form2 = nullptr;
    });
    Form2->exec();  // the result means nothing here
}

void TForm1::btn2Click() { ui->wb1->NavigateTo(portalUrl(ppBuyRequests)); }
void TForm1::btn1Click() { ui->wb1->NavigateTo(portalUrl(ppSupplyInfo)); }
void TForm1::btn9Click() { ui->wb1->NavigateTo(portalUrl(ppShops)); }
void TForm1::btn7Click() { ui->wb1->NavigateTo(portalUrl(ppForum)); }

void TForm1::img1Click() { DefaultBrowser::Open(portalUrl(ppHome)); }

void TForm1::pm_showmainClick()
{
    if (trycn1)
        trycn1->RestoreApp();
}

bool TForm1::ComeBack()
{
    if (FExitRequested || m_closingForReal)
        return false;
    if (trycn1)
        trycn1->RestoreApp();
    // The icon brings the window to the front only while it is in the notification area.
    if (!trycn1 || !trycn1->Enabled())
        m_application.BringToFront();
    return true;
}

void TForm1::pm_exitClick()
{
    qCDebug(lcCommands, "exit chosen from the tray menu");
    FExitRequested = true;
    close();
}

void TForm1::Terminate()
{
    qCDebug(lcCommands, "termination requested");
    m_closingForReal = true;
    close();
}

void TForm1::SessionEnding() { m_closingForReal = true; }

void TForm1::WMSysCommand(TMessage &message)
{
    const WPARAM command = message.WParam & SC_COMMAND_MASK;
    if (command == SC_CLOSE && !FExitRequested) {
        TMessage minimize{WM_SYSCOMMAND, SC_MINIMIZE, 0, 0};
        WMSysCommand(minimize);
        return;
    }
    // The default road: the main form hands its minimise and restore to the application. A close
    // after an exit request never comes here: closeEvent accepts it itself.
    if (command == SC_MINIMIZE || command == SC_RESTORE)
        m_application.SysCommand(command);
}

bool TForm1::hidesToTray() const
{
    return trycn1 && trycn1->InNotificationArea();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Without an icon in the notification area a hidden program would be out of reach:
    // then a close request ends it.
    if (FExitRequested || m_closingForReal || !hidesToTray()) {
        qCDebug(lcCommands, "the main window closes: the program ends");
        event->accept();
        // Closing the main form ends the program, also from inside a nested loop.
        QCoreApplication::quit();
        return;
    }
    event->ignore();
    TMessage close{WM_SYSCOMMAND, SC_CLOSE, 0, 0};
    WMSysCommand(close);
}
