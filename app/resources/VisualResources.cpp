#include "app/resources/VisualResources.h"

#include "platform/ImageList.h"

#include <QPixmap>
#include <QString>

#include <iterator>

// The pictures are rendered from artwork/ at build time and compiled in under :/quillmoor.
namespace VisualResources {

namespace {
// name: the 1x picture's file name without ".png"; the others carry "@<scale>x".
QImage picture(const QString &name, qreal scale)
{
    const QString at = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    QImage image(QStringLiteral(":/quillmoor/%1%2.png").arg(name, at));
    image.setDevicePixelRatio(scale);
    return image;
}

QString toolbarName(int index)
{
    static const char *const names[ToolbarPictureCount] = {
        "toolbar-0-login", "toolbar-1-supply", "toolbar-2-buy-requests", "toolbar-3-forum", "toolbar-4-shops",
    };
    return QString::fromLatin1(names[index]);
}
}  // namespace

qreal PictureScaleFor(qreal devicePixelRatio)
{
    for (const qreal scale : PictureScales)
        if (scale >= devicePixelRatio - 0.01)
            return scale;
    return PictureScales[std::size(PictureScales) - 1];
}

void LoadToolbarPictures(TImageList &list)
{
    for (int index = 0; index < ToolbarPictureCount; ++index)
        list.Add(ToolbarPicture(index, 1));
}

QImage ToolbarPicture(int index, qreal scale)
{
    return picture(toolbarName(index), scale).convertToFormat(QImage::Format_ARGB32);
}

QIcon ToolbarIcon(int index)
{
    QIcon icon;
    for (const qreal scale : PictureScales)
        icon.addPixmap(QPixmap::fromImage(ToolbarPicture(index, scale)));
    return icon;
}

QImage Logo(qreal scale)
{
    return picture(QStringLiteral("logo"), scale).convertToFormat(QImage::Format_RGB32);
}

QIcon MainIcon()
{
    QIcon icon;
    for (int size : MainIconSizes)
        icon.addFile(QStringLiteral(":/quillmoor/mainicon-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace VisualResources
