/*
 * Strips two product names from a dialog's caption and picks the dialog's fate from the words that
 * remain.
 */
#include "app/browser/DialogAdjustment.h"

namespace {
void removeFirst(QString &text, const QString &what)
{
    const qsizetype at = text.indexOf(what, 0, Qt::CaseSensitive);
    if (at >= 0)
        text.remove(at, what.size());
}
}  // namespace

DialogAdjustment AdjustDialogCaption(const QString &caption)
{
    QString adjusted = caption;
    removeFirst(adjusted, QStringLiteral("Microsoft "));
    removeFirst(adjusted, QStringLiteral("Internet Explorer"));
    // The search runs on the shortened caption. "Script Error" holds both words and is dismissed,
    // because SCRIPT is tested first.
    const QString upper = adjusted.toUpper();
    DialogFate fate = DialogFate::Keep;
    if (upper.contains(QLatin1String("SCRIPT")))
        fate = DialogFate::Dismiss;
    else if (upper.contains(QLatin1String("ERROR")))
        fate = DialogFate::Close;
    return {adjusted, fate};
}
