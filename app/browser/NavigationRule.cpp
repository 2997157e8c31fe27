#include "NavigationRule.h"

#include <QFileInfo>

namespace {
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
