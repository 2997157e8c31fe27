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
