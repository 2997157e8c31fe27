#include "VisualResources.h"

#include "ImageList.h"

#include <QPainter>

// Plain stand-in pictures of the right sizes until the artwork is drawn.
namespace VisualResources {

namespace {
QImage square(int size, QColor colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}
}  // namespace

void LoadToolbarPictures(TImageList &list)
{
    const QColor colours[ToolbarPictureCount] = {Qt::blue, Qt::green, Qt::yellow, Qt::white, Qt::cyan};
    for (const QColor &colour : colours)
        list.Add(square(ToolbarPictureSize, colour));
}

QImage Logo()
{
    QImage image(LogoWidth, LogoHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QIcon MainIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(square(size, QColor(40, 120, 200))));
    return icon;
}

}  // namespace VisualResources
