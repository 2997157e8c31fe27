#pragma once

#include <QString>

// Hands an address to the desktop's default web browser (xdg-open on Linux). The address is
// passed as one argument, never through a shell. Nothing comes back: failures are silent.
namespace DefaultBrowser {
void Open(const QString &address);
}
