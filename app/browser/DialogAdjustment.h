#pragma once

#include <QString>

// What happens to a dialog that comes up in front of the main window.
enum class DialogFate { Keep, Dismiss, Close };

struct DialogAdjustment {
    QString caption;  // the caption it gets
    DialogFate fate;
};

// In the caption the first "Microsoft " is removed, then the first "Internet Explorer";
// both case-sensitive. A new caption containing SCRIPT (any case) is dismissed; otherwise one
// containing ERROR (any case) is closed; otherwise the dialog stays.
DialogAdjustment AdjustDialogCaption(const QString &caption);
