/*
 * Turns a QIcon into the list of raw pictures a StatusNotifierItem publishes, and teaches Qt D-Bus
 * to carry those pictures and the tooltip. SniImagesOf renders the icon at the sizes of
 * SniImageSizes and packs the pixels. The stream operators define the wire layout, which Qt D-Bus
 * can use for these types once RegisterSniTypes has run.
 */
#include "platform/qt/sni/SniTypes.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

QList<int> SniImageSizes() { return {16, 22, 24, 32, 48, 64}; }

SniImageList SniImagesOf(const QIcon &icon)
{
    SniImageList images;
    if (icon.isNull())
        return images;
    for (const int size : SniImageSizes()) {
        // An icon made from one small picture gives nothing larger by itself; hosts pick the
        // size closest to their own, so every size is made exactly.
        QImage image = icon.pixmap(QSize(size, size)).toImage();
        if (image.isNull())
            continue;
        // pixmap() does not enlarge: a 16x16 source asked for 64 comes back as 16x16 and is scaled
        // up here.
        if (image.size() != QSize(size, size))
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image = image.convertToFormat(QImage::Format_ARGB32);
        SniImage entry;
        entry.width = image.width();
        entry.height = image.height();
        // Four bytes a pixel, so 16x16 takes 1024 bytes; rows of a 32-bit QImage have no padding,
        // and the loop fills the buffer exactly.
        entry.pixels.resize(qsizetype(entry.width) * entry.height * 4);
        auto *out = reinterpret_cast<quint32 *>(entry.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            // A Format_ARGB32 pixel is a number in the machine's byte order: 0xFF102030 must leave
            // as the bytes FF 10 20 30, hence the swap on little-endian machines.
            const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(row[x]);
        }
        images.append(entry);
    }
    return images;
}

// Runs for every StatusNotifierItem constructed; registering a known type again changes nothing.
void RegisterSniTypes()
{
    // Property types name the list by this name; Qt D-Bus looks it up by name.
    qRegisterMetaType<SniImageList>("SniImageList");
    qDBusRegisterMetaType<SniImage>();
    qDBusRegisterMetaType<SniImageList>();
    qDBusRegisterMetaType<SniToolTip>();
}

QDBusArgument &operator<<(QDBusArgument &argument, const SniImage &image)
{
    // The order of the fields is the D-Bus signature, so the reading operator must take them in
    // the same order.
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniImage &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.images << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.images >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}
