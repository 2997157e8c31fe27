#pragma once

#include <QByteArray>

// Tells the launchers on the X11 display that the start with this startup id is over
// ("remove: ID=<id>" to the root window), so they stop showing it as going on. The id must be
// one the message's syntax cannot misread (ActivationToken::Checked).
void EndStartup(const QByteArray &startupId);
