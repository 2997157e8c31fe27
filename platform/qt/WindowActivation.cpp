#include "platform/qt/WindowActivation.h"

#include "platform/ActivationToken.h"
#include "platform/qt/x11/StartupNotification.h"

#include <QGuiApplication>
#include <QtGui/private/qtx11extras_p.h>

namespace {
// X server times wrap around: the later of two is the one less than half the range ahead.
bool isLater(quint32 time, quint32 than) { return qint32(time - than) > 0; }

void showOnX11(const QByteArray &token, const std::function<void()> &show)
{
    const quint32 time = ActivationToken::Timestamp(token).value_or(QX11Info::getTimestamp());
    // Only ever forward: the program's later events stand.
    if (isLater(time, QX11Info::appTime()))
        QX11Info::setAppTime(time);
    if (isLater(time, QX11Info::appUserTime()))
        QX11Info::setAppUserTime(time);
    show();
    // The token is checked: no space, quote or backslash can reach the message's syntax.
    EndStartup(token);
}

void showOnWayland(const QByteArray &token, const std::function<void()> &show)
{
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token);
    show();
    // Not left for a later activation the token was not given for.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}
}  // namespace

void ShowWithActivationToken(const QByteArray &token, const std::function<void()> &show)
{
    if (QX11Info::isPlatformX11())
        showOnX11(token, show);
    else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        showOnWayland(token, show);
    else
        show();
}
