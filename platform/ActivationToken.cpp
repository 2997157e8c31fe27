/*
 * Picks, vets and parses startup tokens with stateless functions, where an empty array or nullopt
 * means there is nothing usable.
 */
#include "platform/ActivationToken.h"

#include <algorithm>

namespace ActivationToken {

QByteArray Choose(const QByteArray &startupId, const QByteArray &activationToken, bool waylandClient)
{
    const QByteArray &preferred = waylandClient ? activationToken : startupId;
    const QByteArray &other = waylandClient ? startupId : activationToken;
    return preferred.isEmpty() ? other : preferred;
}

QByteArray Checked(const QString &token)
{
    if (token.size() > MaxLength)
        return {};
    // The bounds exclude the space (0x20), control characters and DEL (0x7f); what passes is
    // ASCII, so toLatin1 loses nothing.
    const bool fit = std::all_of(token.cbegin(), token.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u > 0x20 && u < 0x7f && u != u'"' && u != u'\\';
    });
    return fit ? token.toLatin1() : QByteArray();
}

std::optional<quint32> Timestamp(const QByteArray &token)
{
    static constexpr QByteArrayView Marker("_TIME");
    // The last marker counts, since earlier text may contain it too: "a_TIME1_TIME250" gives 250.
    const qsizetype at = token.lastIndexOf(Marker);
    if (at < 0)
        return std::nullopt;
    const QByteArray digits = token.mid(at + Marker.size());
    // toUInt alone would tolerate surrounding blanks or a plus sign.
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    // Digits alone can still overflow: 4294967295 passes, 4294967296 fails.
    const quint32 time = digits.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return time;
}

}  // namespace ActivationToken
