#pragma once

class QWidget;

// The windows' face: "宋体" at 12 pixels, the size the layout was made for. Where the face
// is missing, a CJK face that the setup installs stands in.
namespace WindowFont {

void Apply(QWidget &window);

}  // namespace WindowFont
