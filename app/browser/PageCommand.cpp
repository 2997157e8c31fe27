/*
 * Maps a key press or a mouse button to a browser command by lookup alone: nothing is carried out
 * here and no state is kept. For a key, the modifiers are first cut down to Ctrl, Alt, Shift and
 * Meta, then compared as whole sets, and the switch picks the command. None tells the caller that
 * the input stands for no command.
 */
#include "app/browser/PageCommand.h"

PageCommand PageCommandForKey(int qtKey, Qt::KeyboardModifiers modifiers, KeyPlace place)
{
    // Shift is part of some zoom keys' characters ("+" is Shift+= on most layouts): the
    // zoom keys look at Ctrl alone.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    const Qt::KeyboardModifiers noShift = held & ~Qt::ShiftModifier;
    // The mask has already dropped the keypad flag, so Ctrl with the keypad's 0 still equals Ctrl
    // exactly and resets the zoom.
    const bool ctrl = held == Qt::ControlModifier;
    const bool ctrlShift = held == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool plain = held == Qt::NoModifier;
    const bool shift = held == Qt::ShiftModifier;

    switch (qtKey) {
    case Qt::Key_P:
        return ctrl ? PageCommand::Print : PageCommand::None;
    case Qt::Key_F:
        return ctrl ? PageCommand::Find : PageCommand::None;
    case Qt::Key_F3:
        return plain ? PageCommand::FindNext : shift ? PageCommand::FindPrevious : PageCommand::None;
    case Qt::Key_Left:
        return held == Qt::AltModifier ? PageCommand::Back : PageCommand::None;
    case Qt::Key_Right:
        return held == Qt::AltModifier ? PageCommand::Forward : PageCommand::None;
    case Qt::Key_Back:
        return plain ? PageCommand::Back : PageCommand::None;
    case Qt::Key_Forward:
        return plain ? PageCommand::Forward : PageCommand::None;
    case Qt::Key_F5:
        // Ctrl+F5 and Shift+F5 both bypass the cache, but Ctrl+Shift+F5 matches neither exact set
        // and gives None.
        return plain ? PageCommand::Reload : (ctrl || shift) ? PageCommand::ReloadBypassingCache : PageCommand::None;
    case Qt::Key_R:
        return ctrl ? PageCommand::Reload : ctrlShift ? PageCommand::ReloadBypassingCache : PageCommand::None;
    case Qt::Key_Refresh:
        return plain ? PageCommand::Reload : PageCommand::None;
    case Qt::Key_Escape:
        return plain && place == KeyPlace::Page ? PageCommand::Stop : PageCommand::None;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        // Ctrl+Shift+= holds Ctrl and Shift; without Shift that equals Ctrl, so it zooms in.
        return noShift == Qt::ControlModifier ? PageCommand::ZoomIn : PageCommand::None;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return noShift == Qt::ControlModifier ? PageCommand::ZoomOut : PageCommand::None;
    // Shift is not forgiven here, unlike for the other Ctrl zoom keys: Ctrl+Shift+0 gives None.
    case Qt::Key_0:
        return ctrl ? PageCommand::ZoomReset : PageCommand::None;
    case Qt::Key_ZoomIn:
        return plain ? PageCommand::ZoomIn : PageCommand::None;
    case Qt::Key_ZoomOut:
        return plain ? PageCommand::ZoomOut : PageCommand::None;
    default:
        return PageCommand::None;
    }
}

PageCommand PageCommandForMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::BackButton:
        return PageCommand::Back;
    case Qt::ForwardButton:
        return PageCommand::Forward;
    default:
        return PageCommand::None;
    }
}
