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
// The icon's sizes: those it is installed at (16, 32, 48, 64, 128) and those the small ones
// take on screens at 125 %, 150 % and 200 %.
inline constexpr int MainIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128};

// The device pixel ratios the toolbar pictures and the logo are drawn for.
inline constexpr qreal PictureScales[] = {1, 1.25, 1.5, 2};

// Each scale's pictures are decoded when first asked for, and kept. This starts decoding those
// a screen of `devicePixelRatio` shows, the 1x ones and the application icon on threads of
// their own, so that the main thread, which the web engine shares, does not spend the start-up
// on them; calls for them wait for that decoding if need be. Call from the main thread, before
// the window is made.
void DecodeInBackground(qreal devicePixelRatio);

// The drawn scale to show on a screen of `devicePixelRatio`: the nearest at or above it (a
// picture is made smaller to fit, never larger), the largest beyond 2.
qreal PictureScaleFor(qreal devicePixelRatio);

// Fills il1 with the five 48 x 48 toolbar pictures, by index:
// 0 login, 1 supply information, 2 buy requests, 3 forum, 4 enterprise shops.
void LoadToolbarPictures(TImageList &list);

// One toolbar picture (index as above) drawn at `scale`, one of PictureScales, with that
// device pixel ratio.
QImage ToolbarPicture(int index, qreal scale);

// A toolbar picture as an icon: a button shows the picture drawn for its screen's scale.
QIcon ToolbarIcon(int index);

// The portal's logo, 210 x 61, drawn at `scale`, one of PictureScales, with that device
// pixel ratio.
QImage Logo(qreal scale = 1);

// MAINICON: the application icon at 16, 32, 48, 64 and 128 pixels.
QIcon MainIcon();

}  // namespace VisualResources
