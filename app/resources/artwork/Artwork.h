#pragma once

#include <QImage>

// The program's pictures, drawn from code. The generator renders them at build time into
// the PNGs that the program carries as resources; nothing here runs inside the program.
//
// Each picture is drawn for a screen's device pixel ratio `scale` (1, 1.25, 1.5, 2): the same
// shapes on ceil(size x scale) device pixels, so at 200 % the picture is as sharp as the
// text beside it rather than the 1x picture enlarged.
namespace Artwork {

// The device pixel ratios the pictures are drawn for; the program picks the nearest one at
// or above the screen's.
inline constexpr qreal Scales[] = {1, 1.25, 1.5, 2};

// The side or width of a picture `size` device-independent pixels wide, drawn at `scale`.
int ScaledSize(int size, qreal scale);

// The five 48 x 48 toolbar pictures, 1-bit transparency.
QImage LoginPicture(qreal scale = 1);        // a blue speech bubble with a smiley
QImage SupplyPicture(qreal scale = 1);       // an open lime-green folder
QImage BuyRequestsPicture(qreal scale = 1);  // a golden briefcase
QImage ForumPicture(qreal scale = 1);        // a wooden signpost on a white tile
QImage ShopsPicture(qreal scale = 1);        // a glass globe over a blue plate

// The portal's logo, 210 x 61, opaque.
QImage LogoPicture(qreal scale = 1);

// The application icon at one of its sizes, with soft alpha.
QImage IconPicture(int size);

}  // namespace Artwork
