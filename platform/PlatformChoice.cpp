#include "platform/PlatformChoice.h"

#include <QtGlobal>

SessionEnvironment SessionEnvironment::Current()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
            qgetenv("XDG_SESSION_TYPE")};
}

QByteArray ChooseQtPlatform(const SessionEnvironment &environment)
{
    if (!environment.qpaPlatform.trimmed().isEmpty() || environment.display.isEmpty())
        return {};
    const bool waylandSession = !environment.waylandDisplay.isEmpty()
        || environment.sessionType.trimmed().toLower() == "wayland";
    return waylandSession ? QByteArrayLiteral("xcb") : QByteArray();
}

QtPlatformChoice::QtPlatformChoice(const QByteArray &platform)
{
    if (platform.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", platform);
    m_set = true;
}

void QtPlatformChoice::Release()
{
    if (!m_set)
        return;
    qunsetenv("QT_QPA_PLATFORM");
    m_set = false;
}
