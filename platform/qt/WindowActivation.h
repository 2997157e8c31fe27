#pragma once

#include <QByteArray>

#include <functional>

// Runs show, which brings the program's window back and activates it, so that the window
// takes the focus past the desktop's focus-stealing prevention on the word of the activation
// token a later start handed over; then tells the desktop that the start is over.
//
// X11 (the program's platform in Wayland sessions too, through Xwayland): the window manager
// lets a window take the focus by the time of the user's action, which a startup id carries;
// the program's own time is that of the last event it saw, older than the user's press in a
// launcher. So the token's time becomes the program's before the window is shown and
// activated; a start without a token (from a terminal) is itself the user's action, and the
// X server's present time stands in. Then the startup's end ("remove") goes to the root
// window, or the launcher would show the start as going on until its own time-out.
// Wayland client: Qt activates a window with the token found in XDG_ACTIVATION_TOKEN, which
// Qt clears once used; it is put there for the one activation.
void ShowWithActivationToken(const QByteArray &token, const std::function<void()> &show);
