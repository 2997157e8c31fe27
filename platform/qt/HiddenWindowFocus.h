#pragma once

// Qt learns that a window it has just hidden lost the keyboard focus only once the window
// system has gone a short while without giving the focus to another of our windows, and not at
// all where the window system leaves the focus nowhere. Until then Qt still names the hidden
// window as the one with the focus. A window that is not on the screen holds no focus: this
// lets go of it at once.
void ReleaseFocusOfHiddenWindow();
