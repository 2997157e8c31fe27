#include "app/resources/VisualResources.h"

#include "platform/ImageList.h"

#include <QPixmap>
#include <QString>

#include <future>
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

constexpr int ScaleCount = int(std::size(PictureScales));

QImage decodeToolbarPicture(int index, qreal scale)
{
    return picture(toolbarName(index), scale).convertToFormat(QImage::Format_ARGB32);
}

QImage decodeLogo(qreal scale) { return picture(QStringLiteral("logo"), scale).convertToFormat(QImage::Format_RGB32); }

struct Decoded {
    QImage toolbar[ToolbarPictureCount][ScaleCount];
    QImage logo[ScaleCount];
};

Decoded decodeAll()
{
    Decoded decoded;
    for (int s = 0; s < ScaleCount; ++s) {
        for (int index = 0; index < ToolbarPictureCount; ++index)
            decoded.toolbar[index][s] = decodeToolbarPicture(index, PictureScales[s]);
        decoded.logo[s] = decodeLogo(PictureScales[s]);
    }
    return decoded;
}

// Set once on the main thread, read on it: only the pictures cross threads, when ready.
std::shared_future<Decoded> &backgroundDecoding()
{
    static std::shared_future<Decoded> decoding;
    return decoding;
}

const Decoded *decodedInBackground()
{
    const std::shared_future<Decoded> &decoding = backgroundDecoding();
    return decoding.valid() ? &decoding.get() : nullptr;
}

int scaleIndex(qreal scale)
{
    for (int s = 0; s < ScaleCount; ++s)
        if (qFuzzyCompare(PictureScales[s], scale))
            return s;
    return -1;
}
}  // namespace

void DecodeInBackground()
{
    if (!backgroundDecoding().valid())
        backgroundDecoding() = std::async(std::launch::async, decodeAll).share();
}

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
    const int s = scaleIndex(scale);
    if (const Decoded *decoded = decodedInBackground(); decoded && s >= 0 && index >= 0 && index < ToolbarPictureCount)
        return decoded->toolbar[index][s];
    return decodeToolbarPicture(index, scale);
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
    const int s = scaleIndex(scale);
    if (const Decoded *decoded = decodedInBackground(); decoded && s >= 0)
        return decoded->logo[s];
    return decodeLogo(scale);
}

QIcon MainIcon()
{
    QIcon icon;
    for (int size : MainIconSizes)
        icon.addFile(QStringLiteral(":/quillmoor/mainicon-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace VisualResources
