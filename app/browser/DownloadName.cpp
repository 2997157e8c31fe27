#include "app/browser/DownloadName.h"

namespace {
// A file name may have 255 bytes on the usual Linux file systems; some room is left for the
// engine's own additions (a " (1)" when the name is taken).
constexpr qsizetype MaxNameBytes = 240;

bool isHidden(QChar ch)
{
    const QChar::Category category = ch.category();
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_NotAssigned
        || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator;
}

QString shortened(const QString &name)
{
    if (name.toUtf8().size() <= MaxNameBytes)
        return name;
    // Keep a short extension, cut the part before it.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString base = name.left(name.size() - extension.size());
    while (!base.isEmpty() && (base + extension).toUtf8().size() > MaxNameBytes)
        base.chop(base.size() > 1 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return base + extension;
}
}  // namespace

QString SafeDownloadName(const QString &serverName)
{
    QString name = serverName;
    // Both separators: a name made for another system may use either.
    const qsizetype slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    QString kept;
    kept.reserve(name.size());
    for (QChar ch : name)
        if (!isHidden(ch))
            kept.append(ch);
    kept = kept.trimmed();
    qsizetype lead = 0;
    while (lead < kept.size() && (kept.at(lead) == QLatin1Char('.') || kept.at(lead).isSpace()))
        ++lead;
    kept = shortened(kept.mid(lead).trimmed());
    return kept.isEmpty() ? QString::fromUtf16(FallbackDownloadName) : kept;
}
