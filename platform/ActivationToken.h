#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The token a desktop gives a program it starts so that the program's window may take the
// focus: the startup notification id on X11 (DESKTOP_STARTUP_ID), the activation token on
// Wayland (XDG_ACTIVATION_TOKEN). A later start hands its own over to the running program.
namespace ActivationToken {

// Longer than any desktop makes them (a launcher's name, a host name, a counter, a time).
constexpr int MaxLength = 256;

// The token a start hands over, from the variables its desktop set: the Wayland one when the
// program runs as a Wayland client, else the X11 one, else whichever is set.
QByteArray Choose(const QByteArray &startupId, const QByteArray &activationToken, bool waylandClient);

// A token another program sent, fit to be handed to the desktop: printable ASCII of at most
// MaxLength, without spaces, quotes or backslashes (the startup notification's message
// quotes with them). Anything else yields an empty token: the window still comes back,
// without the desktop's word for its focus.
QByteArray Checked(const QString &token);

// The X server time of the user's action an X11 startup id carries ("..._TIME<time>").
std::optional<quint32> Timestamp(const QByteArray &token);

}  // namespace ActivationToken
