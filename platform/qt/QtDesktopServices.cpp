/*
 * Fills a DesktopServices with factories for the desktop backends. No backend is built here: each
 * one is made when its factory is called, and the returned unique_ptr hands ownership to the
 * caller.
 */
#include "platform/qt/QtDesktopServices.h"

#include "platform/qt/DBusSingleInstance.h"
#include "platform/qt/DesktopNotifyArea.h"
#include "platform/qt/QtApplicationWindow.h"
#include "platform/qt/QtSessionEvents.h"
#include "platform/qt/QtTrayPlatform.h"

DesktopServices QtDesktopServices(const QString &id)
{
    DesktopServices services;
    services.makeSingleInstance = [](const QString &profileFolder) -> std::unique_ptr<SingleInstance> {
        return std::make_unique<DBusSingleInstance>(profileFolder);
    };
    // id is captured by value because the factory can run after this function has returned, when
    // the caller's string may no longer exist.
    services.makeNotifyArea = [id](MessageWindows &messageWindows) -> std::unique_ptr<NotifyArea> {
        return std::make_unique<DesktopNotifyArea>(messageWindows, id);
    };
    services.makeTrayPlatform = [](Application &application, MessageWindows &messageWindows,
                                   NotifyArea &notifyArea) -> std::unique_ptr<TrayPlatform> {
        return std::make_unique<QtTrayPlatform>(application, messageWindows, notifyArea);
    };
    services.makeSessionEvents = []() -> std::unique_ptr<SessionEvents> {
        return std::make_unique<QtSessionEvents>();
    };
    services.makeApplicationWindow = &QtApplicationWindow::Make;
    return services;
}
