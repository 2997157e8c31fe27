#pragma once

#include <QImage>

// The program's pictures, drawn from code. The generator renders them at build time into
// the PNGs that the program carries as resources; nothing here runs inside the program.
namespace Artwork {

// The five 48 x 48 toolbar pictures, 1-bit transparency.
QImage LoginPicture();        // a blue speech bubble with a smiley
QImage SupplyPicture();       // an open lime-green folder
QImage BuyRequestsPicture();  // a golden briefcase
QImage ForumPicture();        // a wooden signpost on a white tile
QImage ShopsPicture();        // a glass globe over a blue plate

// The portal's logo, 210 x 61, opaque.
QImage LogoPicture();

// The application icon at one of its sizes, with soft alpha.
QImage IconPicture(int size);

}  // namespace Artwork
