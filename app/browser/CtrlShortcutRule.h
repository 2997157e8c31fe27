#pragma once

#include <QString>
#include <Qt>

// Which modifier keys are down, left and right told apart.
struct ModifierKeys {
    bool leftCtrl = false;
    bool rightCtrl = false;
    bool leftAlt = false;
    bool rightAlt = false;
};

// Follows a modifier key going down or up by its X11 key symbol (Qt reports Key_Control and
// Key_Alt for both sides alike). Keys other than Ctrl, Alt, Meta and the level-3 shift (the
// right Alt on many layouts) leave the state as it was.
void TrackModifierKey(ModifierKeys &keys, quint32 keySymbol, bool down);

// The modifiers down at a key press: the ones followed by TrackModifierKey, corrected by the
// event's own modifiers. A modifier pressed while another program had the keyboard was never
// seen: an unseen Ctrl or Alt counts as the left one. A followed key whose modifier the event
// does not show was released unseen and no longer counts.
ModifierKeys ModifiersAtKeyPress(const ModifierKeys &tracked, Qt::KeyboardModifiers held);

enum class KeyMessage { KeyDown, KeyUp, Char, SysKeyDown };

// The Ctrl-shortcut rule: a key press in a page is discarded when the shortcut list is not
// empty, it is a plain key down, either the left Ctrl is down with no Alt, or the right Ctrl
// is down without the left Alt (Shift is not looked at), and the character whose code is the
// low byte of the virtual-key code occurs in the list (case-sensitive: letter keys carry the
// capital letters' codes, so a lower-case letter in the list never matches).
bool IsDiscardedCtrlShortcut(const QString &disableCtrlShortcuts, KeyMessage message, const ModifierKeys &keys,
                             int virtualKey);

// The virtual-key code of a Qt key: letters "A".."Z" and digits "0".."9" carry their own
// character codes; a few other keys their usual codes; anything else 0 (matches no character).
int VirtualKeyForQtKey(int qtKey);
