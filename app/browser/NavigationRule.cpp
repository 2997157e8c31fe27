/*
 * Settles what an address becomes before it is loaded and which navigations may go ahead.
 * ResolveNavigation works on the text as passed, while the other checks work on parsed addresses.
 * MayNavigate builds on IsWebAddress, and nothing is remembered between calls.
 */
#include "app/browser/NavigationRule.h"

#include <QFileInfo>

namespace {
// True for empty text as well, so an empty address resolves to nothing.
bool isBlankOnly(const QString &text)
{
    for (QChar ch : text)
        if (ch.unicode() > 32)
            return false;
    return true;
}
}  // namespace

std::optional<QString> ResolveNavigation(const QString &address,
                                         const std::function<bool(const QString &)> &directoryExists)
{
    // Tested before the blank check, so an existing folder with a blank name still opens.
    if (!address.isEmpty() && directoryExists(address))
        return QStringLiteral("file:///") + address;
    if (isBlankOnly(address))
        return std::nullopt;
    return address;
}

std::optional<QString> ResolveNavigation(const QString &address)
{
    return ResolveNavigation(address, [](const QString &path) { return QFileInfo(path).isDir(); });
}

bool IsWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !address.host().isEmpty();
}

bool MayNavigate(const QUrl &target, bool startedByProgram, bool mainFrame)
{
    if (startedByProgram)
        return true;
    if (IsWebAddress(target))
        return true;
    const QString scheme = target.scheme().toLower();
    // srcdoc is the address of a frame's inline content, so it is accepted in frames only.
    if (scheme == QLatin1String("about"))
        return target.path() == QLatin1String("blank") || (!mainFrame && target.path() == QLatin1String("srcdoc"));
    return !mainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("blob"));
}

bool IsMailAddress(const QUrl &address)
{
    return address.isValid() && address.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0
        && !address.path().isEmpty();
}
