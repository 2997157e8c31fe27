#include "CtrlShortcutRule.h"

#include <Qt>

bool IsDiscardedCtrlShortcut(const QString &disableCtrlShortcuts, KeyMessage message, const ModifierKeys &keys,
                             int virtualKey)
{
    if (disableCtrlShortcuts.isEmpty() || message != KeyMessage::KeyDown)
        return false;
    const bool anyAlt = keys.leftAlt || keys.rightAlt;
    const bool ctrlHeld = (keys.leftCtrl && !anyAlt) || (keys.rightCtrl && !keys.leftAlt);
    if (!ctrlHeld)
        return false;
    const QChar character(static_cast<char16_t>(virtualKey & 0xFF));
    return character.unicode() != 0 && disableCtrlShortcuts.contains(character, Qt::CaseSensitive);
}

int VirtualKeyForQtKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // same codes as the capital letters and digits
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
    }
}
