#include "app/resources/VisualResources.h"

#include "platform/ImageList.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStyle>
#include <QStyleOption>

#include <array>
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

// The pictures drawn for one scale.
struct ScalePictures {
    QImage toolbar[ToolbarPictureCount];
    QImage logo;
};

ScalePictures decodeScale(qreal scale)
{
    ScalePictures decoded;
    for (int index = 0; index < ToolbarPictureCount; ++index)
        decoded.toolbar[index] = decodeToolbarPicture(index, scale);
    decoded.logo = decodeLogo(scale);
    return decoded;
}

int scaleIndex(qreal scale)
{
    for (int s = 0; s < ScaleCount; ++s)
        if (qFuzzyCompare(PictureScales[s], scale))
            return s;
    return -1;
}

// Each scale's pictures are decoded once, when first asked for: most screens need one scale
// only, and the 2x pictures alone hold four times the pixels of the 1x ones. Set and read on
// the main thread: only the pictures of a background decoding cross threads, when ready.
std::shared_future<ScalePictures> &decoding(int s)
{
    static std::shared_future<ScalePictures> decodings[ScaleCount];
    return decodings[s];
}

const ScalePictures &picturesAt(int s)
{
    std::shared_future<ScalePictures> &pictures = decoding(s);
    if (!pictures.valid())
        pictures = std::async(std::launch::deferred, decodeScale, PictureScales[s]).share();
    return pictures.get();
}

QString mainIconFile(int size) { return QStringLiteral(":/quillmoor/mainicon-%1.png").arg(size); }

// The application icon at each of its sizes; decoded in the background with the start-up's
// pictures, as the notification area and the window need it before the window is shown.
using MainIconPictures = std::array<QImage, std::size(MainIconSizes)>;

MainIconPictures decodeMainIcon()
{
    MainIconPictures pictures;
    for (std::size_t i = 0; i < std::size(MainIconSizes); ++i)
        pictures[i] = QImage(mainIconFile(MainIconSizes[i]));
    return pictures;
}

std::shared_future<MainIconPictures> &mainIconDecoding()
{
    static std::shared_future<MainIconPictures> decoding;
    return decoding;
}

// A toolbar picture as an icon: the picture drawn for the screen it is shown on, decoded
// only when a screen of that scale shows it.
class ToolbarIconEngine : public QIconEngine {
public:
    explicit ToolbarIconEngine(int index) : m_index(index) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    // `size` is in device pixels, as QIcon asks for it.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QPixmap shown = QPixmap::fromImage(ToolbarPicture(m_index, PictureScaleFor(scale)));
        if (shown.size() != size && !size.isEmpty())
            shown = shown.scaled(size.boundedTo(shown.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Disabled) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            if (const QStyle *style = QApplication::style())
                shown = style->generatedIconPixmap(mode, shown, &option);
        }
        return shown;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device()->devicePixelRatioF();
        QPixmap shown = scaledPixmap(rect.size() * scale, mode, state, scale);
        shown.setDevicePixelRatio(scale);
        painter->drawPixmap(rect.topLeft(), shown);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return QSize(ToolbarPictureSize, ToolbarPictureSize).boundedTo(size);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(ToolbarPictureSize, ToolbarPictureSize)};
    }

    QString key() const override { return QStringLiteral("QuillmoorToolbarIcon"); }
    QIconEngine *clone() const override { return new ToolbarIconEngine(m_index); }

private:
    int m_index;
};
}  // namespace

void DecodeInBackground(qreal devicePixelRatio)
{
    // The threads below touch nothing of the program's but their own pictures. The environment
    // may change while they run (the engine's start sets a variable), and Qt reads a few of its
    // settings from it (the image reader's limits, the loading of "@2x" pictures, the digits
    // of QString::arg) the first time it decodes a picture: decoded once here first, on the
    // calling thread, the threads find them read.
    [[maybe_unused]] const QImage primer(mainIconFile(MainIconSizes[0]));
    // The toolbar's image list holds the 1x pictures whatever the screen.
    for (const qreal scale : {qreal(1), PictureScaleFor(devicePixelRatio)}) {
        std::shared_future<ScalePictures> &pictures = decoding(scaleIndex(scale));
        if (!pictures.valid())
            pictures = std::async(std::launch::async, decodeScale, scale).share();
    }
    if (!mainIconDecoding().valid())
        mainIconDecoding() = std::async(std::launch::async, decodeMainIcon).share();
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
    if (s >= 0 && index >= 0 && index < ToolbarPictureCount)
        return picturesAt(s).toolbar[index];
    return decodeToolbarPicture(index, scale);
}

QIcon ToolbarIcon(int index) { return QIcon(new ToolbarIconEngine(index)); }

QImage Logo(qreal scale)
{
    const int s = scaleIndex(scale);
    if (s >= 0)
        return picturesAt(s).logo;
    return decodeLogo(scale);
}

QIcon MainIcon()
{
    QIcon icon;
    if (mainIconDecoding().valid()) {
        for (const QImage &picture : mainIconDecoding().get())
            icon.addPixmap(QPixmap::fromImage(picture));
        return icon;
    }
    for (int size : MainIconSizes)
        icon.addFile(mainIconFile(size), QSize(size, size));
    return icon;
}

}  // namespace VisualResources
