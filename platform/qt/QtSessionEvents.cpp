/*
 * Turns the application's save request and its Quit event into the signals commitRequested and
 * quitting.
 */
#include "platform/qt/QtSessionEvents.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

QtSessionEvents::QtSessionEvents(QObject *parent) : SessionEvents(parent)
{
    if (auto *application = qGuiApp) {
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { emit commitRequested(); });
        application->installEventFilter(this);
    }
}

QtSessionEvents::~QtSessionEvents()
{
    if (auto *application = qGuiApp)
        application->removeEventFilter(this);
}

bool QtSessionEvents::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, so watched must be
    // checked as well.
    if (watched == qGuiApp && event->type() == QEvent::Quit)
        emit quitting();
    return SessionEvents::eventFilter(watched, event);
}
