/*
 * Decides whether a key pressed in a page is dropped as a Ctrl shortcut. Modifier keys are
 * followed by side from their X11 symbols, that record is corrected by what the key event reports,
 * and the result is tested together with a virtual-key code against a list of characters. The
 * functions keep no state: the caller holds the ModifierKeys between events.
 */
#include "app/browser/CtrlShortcutRule.h"

namespace {
// X11 key symbols of the modifier keys.
constexpr quint32 XK_Control_L = 0xffe3;
constexpr quint32 XK_Control_R = 0xffe4;
constexpr quint32 XK_Alt_L = 0xffe9;
constexpr quint32 XK_Alt_R = 0xffea;
constexpr quint32 XK_Meta_L = 0xffe7;
constexpr quint32 XK_Meta_R = 0xffe8;
constexpr quint32 XK_ISO_Level3_Shift = 0xfe03;  // the right Alt on many layouts
}  // namespace

void TrackModifierKey(ModifierKeys &keys, quint32 keySymbol, bool down)
{
    switch (keySymbol) {
    case XK_Control_L: keys.leftCtrl = down; break;
    case XK_Control_R: keys.rightCtrl = down; break;
    // Both symbols share one flag, so a key that goes down as Alt and comes up as Meta still
    // clears it.
    case XK_Alt_L:
    case XK_Meta_L: keys.leftAlt = down; break;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: keys.rightAlt = down; break;
    default: break;
    }
}

ModifierKeys ModifiersAtKeyPress(const ModifierKeys &tracked, Qt::KeyboardModifiers held)
{
    // A copy is corrected and the caller's record stays as it was. With right Ctrl tracked and
    // Ctrl held, the right side stays; with nothing tracked, the left one is assumed.
    ModifierKeys keys = tracked;
    if (!(held & Qt::ControlModifier))
        keys.leftCtrl = keys.rightCtrl = false;
    else if (!keys.leftCtrl && !keys.rightCtrl)
        keys.leftCtrl = true;
    // A left Alt always shows as the Alt modifier; the right one may be a level-3 shift.
    if (!(held & Qt::AltModifier))
        keys.leftAlt = false;
    else if (!keys.leftAlt && !keys.rightAlt)
        keys.leftAlt = true;
    return keys;
}

bool IsDiscardedCtrlShortcut(const QString &disableCtrlShortcuts, KeyMessage message, const ModifierKeys &keys,
                             int virtualKey)
{
    if (disableCtrlShortcuts.isEmpty() || message != KeyMessage::KeyDown)
        return false;
    const bool anyAlt = keys.leftAlt || keys.rightAlt;
    // Left Ctrl with right Alt gives false, right Ctrl with right Alt gives true.
    const bool ctrlHeld = (keys.leftCtrl && !anyAlt) || (keys.rightCtrl && !keys.leftAlt);
    if (!ctrlHeld)
        return false;
    const QChar character(static_cast<char16_t>(virtualKey & 0xFF));
    // Code 0 means the key has no code here, so it is refused before the lookup. Key_N gives 0x4E,
    // which is "N" and matches a list holding that capital.
    return character.unicode() != 0 && disableCtrlShortcuts.contains(character, Qt::CaseSensitive);
}

int VirtualKeyForQtKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // same codes as the capital letters and digits
    // Qt numbers these keys in a row, so F5 gives 0x70 + 4 = 0x74.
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
