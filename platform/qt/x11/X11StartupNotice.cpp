/*
 * Moves the startup id from the environment into an object, and later passes it to the platform
 * plugin through a function looked up by name.
 */
#include "platform/qt/x11/X11StartupNotice.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

namespace {
constexpr char StartupIdVariable[] = "DESKTOP_STARTUP_ID";
}

X11StartupNotice X11StartupNotice::Take()
{
    X11StartupNotice notice;
    notice.m_id = qgetenv(StartupIdVariable);
    // A variable that is set but empty is removed as well.
    if (qEnvironmentVariableIsSet(StartupIdVariable))
        qunsetenv(StartupIdVariable);
    return notice;
}

void X11StartupNotice::HandToPlatform() const
{
    if (m_id.isEmpty())
        return;
    // Null until the application object exists, in which case the id goes nowhere.
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return;
    // The X11 platform's own way in, as the variable would have given it.
    using SetStartupId = void (*)(const char *);
    // The lookup returns a generic function pointer, null where the platform has no such function;
    // nothing checks that the signature cast to below matches.
    const QPlatformNativeInterface::NativeResourceForIntegrationFunction function =
        native->nativeResourceFunctionForIntegration(QByteArrayLiteral("setstartupid"));
    if (function)
        reinterpret_cast<SetStartupId>(reinterpret_cast<void *>(function))(m_id.constData());
}
