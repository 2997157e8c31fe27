#pragma once

#include "platform/ApplicationWindow.h"
#include "platform/Messages.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}
class Application;
class BrowserProfile;
class MessageWindows;
class SessionEnd;
class TDDTrayIcon;
class TForm2;
class TImageList;
class TPopupMenu;
class TrayPlatform;
class QAction;

// The main window: a toolbar of fixed portal destinations with the logo, above the
// browser view. Its close command minimises the application instead of ending the program.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The window follows the session's end as its owner tells it (SessionEnding).
    TForm1(Application &application, BrowserProfile &browsing, TrayPlatform &tray, SessionEnd &session,
           const ApplicationWindowFactory &makeApplicationWindow, QWidget *parent = nullptr);
    ~TForm1() override;

    // The window's handling of a system command: SC_CLOSE (any low bits) becomes a minimise
    // while no exit was asked for; everything else takes the default road.
    void WMSysCommand(TMessage &message);

    // Closes for real, whatever FExitRequested says: a request from outside (signal, log-off).
    void Terminate();
    // The program is ending with the desktop session (or quits): the close rule stands aside.
    void SessionEnding();

    // Brings the window back as a left press on the tray icon does (the login dialog, if
    // open, in front of it), and to the front where no icon is there to press. False, and
    // nothing done, once the window closes for good (the program is ending).
    bool ComeBack();

    bool ExitRequested() const { return FExitRequested; }
    TDDTrayIcon *TrayIcon() const { return trycn1; }
    TPopupMenu *TrayMenu() const { return pm1; }

public slots:
    void FormCreate();
    void btn1Click();
    void btn3Click();
    void btn2Click();
    void btn7Click();
    void btn9Click();
    void img1Click();
    void pm_showmainClick();
    void pm_exitClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createTrayIcon(TrayPlatform &tray);
    void watchForTrayHost(MessageWindows &messageWindows);
    void applyToolbarPictures();
    bool hidesToTray() const;

    std::unique_ptr<Ui::TForm1> ui;
    Application &m_application;
    BrowserProfile &m_browsing;
    TImageList *il1 = nullptr;
    TDDTrayIcon *trycn1 = nullptr;
    TPopupMenu *pm1 = nullptr;
    QAction *pm_showmain = nullptr;  // only in menus the tray host draws
    QAction *N1 = nullptr;
    QAction *pm_openweb = nullptr;
    QAction *N2 = nullptr;
    QAction *pm_exit = nullptr;
    std::unique_ptr<ApplicationWindow> m_applicationWindow;
    TForm2 *Form2 = nullptr;  // the login dialog while it is open
    MessageWindows *m_messageWindows = nullptr;
    HWND m_hostWatchWindow = 0;  // hears the tray host's arrival
    bool FExitRequested = false;
    bool m_closingForReal = false;
};
