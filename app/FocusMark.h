#pragma once

class QWidget;

// The mark of the keyboard focus on the toolbar's own controls: a frame in the palette's
// highlight colour around the control, drawn over its picture. Qt's styles draw theirs only
// after some keyboard moves and thinly or not at all on a raised-on-hover tool button; a
// user who cannot use the mouse must always see where the next Enter lands.
namespace FocusMark {

// Draws the mark on `widget` when it has the focus; call at the end of its paintEvent.
void Paint(QWidget &widget);

}  // namespace FocusMark
