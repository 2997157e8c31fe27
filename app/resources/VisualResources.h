#pragma once

#include <QIcon>
#include <QImage>

class TImageList;

// The pictures built into the program. Nothing is read from disk at run time.
namespace VisualResources {

inline constexpr int ToolbarPictureSize = 48;
inline constexpr int ToolbarPictureCount = 5;
inline constexpr int LogoWidth = 210;
inline constexpr int LogoHeight = 61;
inline constexpr int MainIconSizes[] = {16, 32, 48, 64, 128};

// Fills il1 with the five 48 x 48 toolbar pictures, by index:
// 0 login, 1 supply information, 2 buy requests, 3 forum, 4 enterprise shops.
void LoadToolbarPictures(TImageList &list);

// The portal's logo, 210 x 61.
QImage Logo();

// MAINICON: the application icon at 16, 32, 48, 64 and 128 pixels.
QIcon MainIcon();

}  // namespace VisualResources
