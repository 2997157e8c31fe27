// The icon's picture as a StatusNotifierItem host receives it.

#include "platform/qt/sni/SniTypes.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtTest>

class SniImagesTest : public QObject {
    Q_OBJECT

private slots:
    // Every size from 16 to 64 pixels, each exactly square, pixels ARGB in network byte order.
    void sizesAndByteOrder()
    {
        QImage picture(16, 16, QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                picture.setPixel(x, y, x < 8 ? qRgba(0xAA, 0xBB, 0xCC, 0x80) : qRgb(0x11, 0x22, 0x33));
        }
        const SniImageList images = SniImagesOf(QIcon(QPixmap::fromImage(picture)));

        QList<int> sizes;
        for (const SniImage &image : images) {
            QCOMPARE(image.width, image.height);
            QCOMPARE(image.pixels.size(), image.width * image.height * 4);
            sizes.append(image.width);
        }
        QCOMPARE(sizes, SniImageSizes());
        QCOMPARE(sizes.first(), 16);
        QCOMPARE(sizes.last(), 64);

        // The 16-pixel picture is the original: right edge opaque, in the order A, R, G, B.
        const SniImage &small = images.first();
        const auto *bytes = reinterpret_cast<const uchar *>(small.pixels.constData());
        const int right = (0 * 16 + 15) * 4;
        QCOMPARE((QList<int>{bytes[right], bytes[right + 1], bytes[right + 2], bytes[right + 3]}),
                 (QList<int>{0xFF, 0x11, 0x22, 0x33}));
        // The left half: half transparent (alpha first).
        QCOMPARE(int(bytes[0]), 0x80);
    }

    void noPicture() { QVERIFY(SniImagesOf(QIcon()).isEmpty()); }
};

QTEST_MAIN(SniImagesTest)
#include "tst_sni_images.moc"
