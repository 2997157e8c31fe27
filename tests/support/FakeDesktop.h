#pragma once

// The desktop the whole program is built on in a test, made of fakes: a notification area that
// records, a tray platform, scripted session events. The program is given Services(); the test
// reaches what was made through the pointers here, which hold while that program lives.

#include "platform/DesktopServices.h"
#include "tests/support/TrayFakes.h"

#include <memory>
#include <utility>

class FakeDesktop {
public:
    // The application window is the caller's choice: a GUI test wants the real one.
    DesktopServices Services(ApplicationWindowFactory makeApplicationWindow)
    {
        DesktopServices services;
        services.makeNotifyArea = [this](MessageWindows &) -> std::unique_ptr<NotifyArea> {
            auto area = std::make_unique<FakeNotifyArea>();
            area->failAdds = startsWithoutTrayHost;
            notifyArea = area.get();
            return area;
        };
        services.makeTrayPlatform = [this](Application &application, MessageWindows &messageWindows,
                                           NotifyArea &area) -> std::unique_ptr<TrayPlatform> {
            auto platform = std::make_unique<FakeTrayPlatform>(application, messageWindows, area);
            trayPlatform = platform.get();
            return platform;
        };
        services.makeSessionEvents = [this]() -> std::unique_ptr<SessionEvents> {
            auto events = std::make_unique<FakeSessionEvents>();
            sessionEvents = events.get();
            return events;
        };
        services.makeApplicationWindow = std::move(makeApplicationWindow);
        return services;
    }

    // The notification area refuses every icon from the start, as when no tray host is there
    // yet; set before the program is made.
    bool startsWithoutTrayHost = false;

    FakeNotifyArea *notifyArea = nullptr;
    FakeTrayPlatform *trayPlatform = nullptr;
    FakeSessionEvents *sessionEvents = nullptr;
};
