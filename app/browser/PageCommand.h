#pragma once

#include <Qt>

// The browser commands a user reaches by key in a page, as in any desktop browser. The
// program takes these keys before the engine and the page see them, so a page can neither
// trap the user in it (Escape, history) nor take print or find away.
enum class PageCommand {
    None,
    Print,
    Find,
    FindNext,
    FindPrevious,
    Back,
    Forward,
    Reload,
    ReloadBypassingCache,
    Stop,
    ZoomIn,
    ZoomOut,
    ZoomReset,
};

// Where a key was pressed: in the page itself, or in a bar of the view (the find bar's field,
// for one), which deals with its own Enter and Escape.
enum class KeyPlace { Page, Bar };

// The command a key press stands for, or None for a key that goes its usual way. Keypad keys
// count as their main-keyboard twins; a command needs exactly its modifiers, so Ctrl+Alt+F
// (an input method's key, a layout's third level) is left to the page.
PageCommand PageCommandForKey(int qtKey, Qt::KeyboardModifiers modifiers, KeyPlace place);

// The command of a mouse button pressed in a page: the side buttons go back and forward, as
// the history keys do (and through the same guard against sending a form again).
PageCommand PageCommandForMouseButton(Qt::MouseButton button);
