#pragma once

#include <functional>
#include <memory>

class Application;
class QWidget;

// What the Application drives: the program's windows as one unit, the way the desktop's own
// application window carried the taskbar entry and owned every form. A Qt backend wraps the
// main form; tests hand in a fake.
class ApplicationWindow {
public:
    virtual ~ApplicationWindow() = default;

    // Iconify the main form; the program's other top-level windows are hidden with it.
    virtual void minimizeWindows() = 0;
    // Withdraw the main form entirely, so that its taskbar entry goes.
    virtual void hideWindows() = 0;
    // Show the main form again in the state it had (normal or maximised, same place and size),
    // and the other top-level windows that minimizeWindows() hid.
    virtual void showWindows() = 0;
    // Raise and activate the main form.
    virtual void bringToFront() = 0;
};

// Makes what carries the main form's taskbar entry and drives its windows for the Application:
// the Qt backend in the program (QtApplicationWindow::Make), a fake where a test wants one.
using ApplicationWindowFactory =
    std::function<std::unique_ptr<ApplicationWindow>(QWidget &form, Application &application)>;
