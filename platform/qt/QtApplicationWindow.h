#pragma once

#include "platform/ApplicationWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

class Application;
class QWindow;

// The Qt backend of the application window: the main form carries the taskbar entry.
// It also watches the main form and the program's dialogs, so that the window manager's
// minimise and restore (title-bar button, taskbar, a minimise of an open dialog) reach the
// Application like our own requests do, and tells the Application when the form is on the
// screen again after a show.
class QtApplicationWindow : public QObject, public ApplicationWindow {
    Q_OBJECT
public:
    QtApplicationWindow(QWidget *mainForm, Application &application);
    ~QtApplicationWindow() override;

    // The factory the main form is given in the program.
    static std::unique_ptr<ApplicationWindow> Make(QWidget &mainForm, Application &application);

    void minimizeWindows() override;
    void hideWindows() override;
    void showWindows() override;
    void bringToFront() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rememberPlacement();
    void withdrawDialogs();
    void reportMinimizedLater(QWidget *window);
    void reportRestoredWhenActive();
    void forgetIconicMapping();
    bool modalDialogWentWithForm() const;

    QPointer<QWidget> m_form;
    QPointer<QWindow> m_formWindow;  // the form's native window, watched for its exposure
    Application &m_application;
    QList<QPointer<QWidget>> m_hiddenWithForm;
    QList<QPointer<QWidget>> m_showingAgain;  // dialogs shown again, not yet on the screen
    QRect m_normalGeometry;
    bool m_maximized = false;
    bool m_placementKnown = false;
    bool m_minimizeOnScreen = false;  // shown without focus, to be minimised once on the screen
    bool m_mappingIconic = false;   // the form mapped iconic by us, not yet restored
    bool m_restorePending = false;  // since then reported normal, but not yet active
    bool m_focusedSinceMapping = false;  // the window system gave the form the focus since then
};
