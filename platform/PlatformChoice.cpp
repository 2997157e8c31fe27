/*
 * Works out which Qt variables to set from a snapshot of the environment, then keeps them set
 * until Release(). Choosing changes nothing; constructing QtPlatformChoice does, and it has to
 * come before the application object, which reads the variables as it is made.
 */
#include "platform/PlatformChoice.h"

#include <QtGlobal>

namespace {
constexpr char PlatformVariable[] = "QT_QPA_PLATFORM";
constexpr char XcbGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";

bool setIfChosen(const char *variable, const QByteArray &value)
{
    // The false result keeps Release() from unsetting a variable that was not set here.
    if (value.isEmpty())
        return false;
    qputenv(variable, value);
    return true;
}
}  // namespace

SessionEnvironment SessionEnvironment::Current()
{
    return {qgetenv(PlatformVariable), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"),
            qgetenv(XcbGlIntegrationVariable)};
}

QtPlatformSettings ChooseQtPlatform(const SessionEnvironment &environment)
{
    QtPlatformSettings settings;
    // Decided before the early return below, so it applies in every kind of session.
    if (environment.xcbGlIntegration.trimmed().isEmpty())
        settings.xcbGlIntegration = QByteArrayLiteral("none");
    if (!environment.qpaPlatform.trimmed().isEmpty() || environment.display.isEmpty())
        return settings;
    // Either sign is enough: with DISPLAY ":0", a session type of "Wayland" gives "xcb" even when
    // WAYLAND_DISPLAY is empty.
    const bool waylandSession = !environment.waylandDisplay.isEmpty()
        || environment.sessionType.trimmed().toLower() == "wayland";
    if (waylandSession)
        settings.platform = QByteArrayLiteral("xcb");
    return settings;
}

QtPlatformChoice::QtPlatformChoice(const QtPlatformSettings &settings)
    : m_platformSet(setIfChosen(PlatformVariable, settings.platform)),
      m_glIntegrationSet(setIfChosen(XcbGlIntegrationVariable, settings.xcbGlIntegration))
{
}

void QtPlatformChoice::Release()
{
    if (m_platformSet)
        qunsetenv(PlatformVariable);
    if (m_glIntegrationSet)
        qunsetenv(XcbGlIntegrationVariable);
    // Makes a second call, such as the destructor's, do nothing.
    m_platformSet = m_glIntegrationSet = false;
}
