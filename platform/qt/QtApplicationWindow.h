#pragma once

#include "ApplicationWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

class Application;

// The Qt backend of the application window: the main form carries the taskbar entry.
// It also watches the main form, so that the window manager's minimise and restore
// (title-bar button, taskbar) reach the Application like our own requests do.
class QtApplicationWindow : public QObject, public ApplicationWindow {
    Q_OBJECT
public:
    QtApplicationWindow(QWidget *mainForm, Application &application);
    ~QtApplicationWindow() override;

    void minimizeWindows() override;
    void hideWindows() override;
    void showWindows() override;
    void bringToFront() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rememberPlacement();

    QPointer<QWidget> m_form;
    Application &m_application;
    QList<QPointer<QWidget>> m_hiddenWithForm;
    QRect m_normalGeometry;
    bool m_maximized = false;
    bool m_placementKnown = false;
    bool m_restoring = false;  // shown by us, and not yet seen shown by the window manager
    QTimer *m_restoreGrace = new QTimer(this);  // ends m_restoring when no report comes
};
