#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What NavigateTo hands the engine for an address:
//  - an existing directory: "file:///" followed by the address exactly as passed;
//  - an address of blanks only (characters of code 32 and below): nothing at all;
//  - anything else: the address exactly as passed, blanks kept.
// directoryExists is asked about the untrimmed address.
std::optional<QString> ResolveNavigation(const QString &address,
                                         const std::function<bool(const QString &)> &directoryExists);

// The same rule against the real file system.
std::optional<QString> ResolveNavigation(const QString &address);

// An http or https address with a host: the only kind a server answers and the system's
// browser is handed.
bool IsWebAddress(const QUrl &address);

// Whether a navigation of a page may go ahead. The program's own loads (its commands, a reload,
// a step in the history it made) go where they are sent. Anything a page starts (a click, a
// script, a form, a redirect) stays on the web: http and https, and the engine's blank page;
// a frame inside a page may also show content the page made itself (data:, blob:). Every other
// scheme would hand the address to some handler of the desktop, and is refused.
bool MayNavigate(const QUrl &target, bool startedByProgram, bool mainFrame);

// A mail address (mailto:), the one kind of address besides web addresses that a user's click
// may hand to the desktop.
bool IsMailAddress(const QUrl &address);
