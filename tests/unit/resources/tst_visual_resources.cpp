// The built-in pictures as the program loads them: sizes, transparency and the features
// that make each one what it is.

#include "app/resources/VisualResources.h"
#include "platform/ImageList.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QtMath>
#include <QSet>
#include <QtTest>

namespace {

enum Picture { Login = 0, Supply = 1, BuyRequests = 2, Forum = 3, Shops = 4 };

QImage toolbarPicture(int index)
{
    TImageList list(VisualResources::ToolbarPictureSize, VisualResources::ToolbarPictureSize);
    VisualResources::LoadToolbarPictures(list);
    return list.Image(index).convertToFormat(QImage::Format_ARGB32);
}

bool transparentAt(const QImage &image, int x, int y)
{
    return x < 0 || y < 0 || x >= image.width() || y >= image.height() || qAlpha(image.pixel(x, y)) == 0;
}

// Opaque pixels with a transparent pixel (or the picture's edge) beside them.
QList<QPoint> outline(const QImage &image)
{
    QList<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!transparentAt(image, x, y)
                && (transparentAt(image, x - 1, y) || transparentAt(image, x + 1, y) || transparentAt(image, x, y - 1)
                    || transparentAt(image, x, y + 1)))
                points.append(QPoint(x, y));
    return points;
}

int hueAt(const QImage &image, QPointF at)
{
    return QColor(image.pixel(at.toPoint())).hsvHue();
}

bool hueNear(int hue, int wanted, int tolerance)
{
    const int d = std::abs(hue - wanted) % 360;
    return hue >= 0 && std::min(d, 360 - d) <= tolerance;
}

// A picture as it shows on the toolbar's grey, opaque, at its own pixel size.
QImage onToolbar(const QImage &picture)
{
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(QColor(0xEF, 0xEF, 0xEF));
    QPainter painter(&shown);
    QImage plain = picture;
    plain.setDevicePixelRatio(1);
    painter.drawImage(0, 0, plain);
    return shown;
}

QImage resized(const QImage &image, QSize size)
{
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    return plain.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The mean difference per channel of two opaque pictures of one size, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// How sharp a picture is: the energy of the differences between neighbouring pixels. A step
// spread over two pixels has half the energy of the same step in one.
double edgeEnergy(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y + 1 < image.height(); ++y)
        for (int x = 0; x + 1 < image.width(); ++x) {
            const int v = qGray(image.pixel(x, y));
            const int right = qGray(image.pixel(x + 1, y)) - v, down = qGray(image.pixel(x, y + 1)) - v;
            sum += right * right + down * down;
        }
    return sum;
}

QImage scaledPicture(int picture, qreal scale)
{
    return picture < 0 ? VisualResources::Logo(scale) : VisualResources::ToolbarPicture(picture, scale);
}

}  // namespace

class VisualResourcesTest : public QObject {
    Q_OBJECT
private slots:
    // As the program does for a screen at 150 %: the 1x and 1.5x pictures every test reads come
    // from the decoding on a thread of its own, those at 1.25x and 2x are decoded when asked for.
    void initTestCase() { VisualResources::DecodeInBackground(1.5); }

    void toolbarListHoldsFivePicturesOfTheListSize()
    {
        TImageList list(VisualResources::ToolbarPictureSize, VisualResources::ToolbarPictureSize);
        VisualResources::LoadToolbarPictures(list);
        QCOMPARE(list.Count(), 5);
        QSet<QByteArray> distinct;
        for (int i = 0; i < list.Count(); ++i) {
            const QImage image = list.Image(i);
            QCOMPARE(image.size(), QSize(48, 48));
            distinct.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(distinct.size(), 5);
    }

    void toolbarPictureStyle_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("login") << int(Login);
        QTest::newRow("supply") << int(Supply);
        QTest::newRow("buy requests") << int(BuyRequests);
        QTest::newRow("forum") << int(Forum);
        QTest::newRow("shops") << int(Shops);
    }

    // Full colour with shading, 1-bit transparency, no pure black, and the pale fringe.
    void toolbarPictureStyle()
    {
        QFETCH(int, index);
        const QImage image = toolbarPicture(index);
        QSet<QRgb> colours;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int alpha = qAlpha(p);
                QVERIFY2(alpha == 0 || alpha == 255, qPrintable(QStringLiteral("partial alpha %1 at %2,%3").arg(alpha).arg(x).arg(y)));
                if (alpha == 0)
                    continue;
                ++opaque;
                colours.insert(p);
                QVERIFY2((p & 0xFFFFFF) != 0, qPrintable(QStringLiteral("pure black at %1,%2").arg(x).arg(y)));
            }
        }
        // Fills most of the square, and is shaded rather than flat.
        QVERIFY2(opaque >= 48 * 48 * 2 / 5, qPrintable(QString::number(opaque)));
        QVERIFY2(colours.size() >= 150, qPrintable(QString::number(colours.size())));

        // Nearly every opaque pixel on the outline is near-white.
        const QList<QPoint> edge = outline(image);
        int pale = 0;
        for (const QPoint &point : edge) {
            const QColor c(image.pixel(point));
            if (std::min({c.red(), c.green(), c.blue()}) >= 190)
                ++pale;
        }
        QVERIFY2(!edge.isEmpty() && pale >= edge.size() * 9 / 10,
                 qPrintable(QStringLiteral("%1 of %2 outline pixels pale").arg(pale).arg(edge.size())));
    }

    void toolbarPicturesShowTheToolbarAroundThem_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("login") << int(Login);
        QTest::newRow("supply") << int(Supply);
        QTest::newRow("buy requests") << int(BuyRequests);
        QTest::newRow("shops") << int(Shops);
    }

    void toolbarPicturesShowTheToolbarAroundThem()
    {
        QFETCH(int, index);
        const QImage image = toolbarPicture(index);
        for (const QPoint corner : {QPoint(0, 0), QPoint(47, 0), QPoint(0, 47), QPoint(47, 47)})
            QVERIFY2(transparentAt(image, corner.x(), corner.y()), qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
        int transparent = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                transparent += transparentAt(image, x, y);
        QVERIFY2(transparent >= 48 * 48 / 8, qPrintable(QString::number(transparent)));
    }

    // The forum picture is a white tile: opaque but for a few pixels, most of them at its
    // lower-left corner.
    void forumPictureIsAWhiteTile()
    {
        const QImage image = toolbarPicture(Forum);
        int transparent = 0;
        int lowerLeft = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                if (!transparentAt(image, x, y))
                    continue;
                ++transparent;
                if (x < 16 && y >= 32)
                    ++lowerLeft;
            }
        }
        QVERIFY2(transparent >= 20 && transparent <= 50, qPrintable(QString::number(transparent)));
        QVERIFY2(lowerLeft * 2 > transparent, qPrintable(QStringLiteral("%1 of %2").arg(lowerLeft).arg(transparent)));
        for (const QPoint at : {QPoint(1, 1), QPoint(46, 1), QPoint(46, 46), QPoint(2, 20), QPoint(45, 30)})
            QCOMPARE(QColor(image.pixel(at)), QColor(Qt::white));
    }

    // Drawn for the screen, not enlarged: at each scale the picture carries that device pixel
    // ratio and as many pixels; made small again it is the 1x picture, while the 1x picture
    // made large lacks the sharpness it has.
    void picturesDrawnForEachScale_data()
    {
        QTest::addColumn<int>("picture");  // a toolbar picture's index; -1: the logo
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<double>("sharper");  // how much more edge energy than the 1x enlarged, at least
        const struct {
            const char *name;
            int index;
        } pictures[] = {{"login", Login}, {"supply", Supply}, {"buy requests", BuyRequests},
                        {"forum", Forum}, {"shops", Shops}, {"logo", -1}};
        const struct {
            qreal scale;
            double sharper;
        } scales[] = {{1.5, 2.0}, {2, 3.0}};
        for (const auto &picture : pictures)
            for (const auto &scale : scales)
                QTest::addRow("%s at %gx", picture.name, scale.scale) << picture.index << scale.scale << scale.sharper;
    }

    void picturesDrawnForEachScale()
    {
        QFETCH(int, picture);
        QFETCH(qreal, scale);
        QFETCH(double, sharper);
        const QImage base = scaledPicture(picture, 1);
        const QImage drawn = scaledPicture(picture, scale);
        QCOMPARE(drawn.devicePixelRatio(), scale);
        QCOMPARE(drawn.size(), QSize(qCeil(base.width() * scale - 1e-9), qCeil(base.height() * scale - 1e-9)));
        QCOMPARE(drawn.deviceIndependentSize().toSize(), base.size());

        const QImage shownBase = onToolbar(base);
        const QImage shownDrawn = onToolbar(drawn);
        const double asBase = meanDifference(onToolbar(resized(drawn, base.size())), shownBase);
        QVERIFY2(asBase < 8, qPrintable(QStringLiteral("made small, %1 from the 1x picture").arg(asBase)));

        // Sharper than the 1x enlarged smoothly, and other than the 1x enlarged pixel by pixel.
        const QImage enlarged = onToolbar(resized(base, drawn.size()));
        const double gain = edgeEnergy(shownDrawn) / edgeEnergy(enlarged);
        QVERIFY2(gain >= sharper, qPrintable(QStringLiteral("edge energy %1 x the 1x enlarged").arg(gain)));
        const QImage blocky = base.scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const double fromBlocks = meanDifference(shownDrawn, onToolbar(blocky));
        QVERIFY2(fromBlocks > 2, qPrintable(QStringLiteral("%1 from the 1x enlarged pixel by pixel").arg(fromBlocks)));
    }

    void pictureScaleForAScreen_data()
    {
        QTest::addColumn<qreal>("screen");
        QTest::addColumn<qreal>("drawn");
        QTest::newRow("100 %") << 1.0 << 1.0;
        QTest::newRow("125 %") << 1.25 << 1.25;
        QTest::newRow("150 %") << 1.5 << 1.5;
        QTest::newRow("175 %: the 2x made smaller") << 1.75 << 2.0;
        QTest::newRow("200 %") << 2.0 << 2.0;
        QTest::newRow("300 %: the largest") << 3.0 << 2.0;
        QTest::newRow("a ratio a hair above 1.5") << 1.5000001 << 1.5;
    }

    void pictureScaleForAScreen()
    {
        QFETCH(qreal, screen);
        QFETCH(qreal, drawn);
        QCOMPARE(VisualResources::PictureScaleFor(screen), drawn);
    }

    // A toolbar button asks its icon for 48 x 48 at the screen's ratio: it gets the picture
    // drawn for that ratio, pixel for pixel.
    void toolbarIconGivesThePictureDrawnForTheRatio_data()
    {
        QTest::addColumn<qreal>("scale");
        for (const qreal scale : VisualResources::PictureScales)
            QTest::addRow("%gx", scale) << scale;
    }

    void toolbarIconGivesThePictureDrawnForTheRatio()
    {
        QFETCH(qreal, scale);
        for (int index = 0; index < VisualResources::ToolbarPictureCount; ++index) {
            const QPixmap shown = VisualResources::ToolbarIcon(index).pixmap(QSize(48, 48), scale);
            QCOMPARE(shown.devicePixelRatio(), scale);
            const QImage expected = VisualResources::ToolbarPicture(index, scale);
            QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32), expected);
        }
    }

    void logo()
    {
        const QImage logo = VisualResources::Logo();
        QCOMPARE(logo.size(), QSize(210, 61));
        QVERIFY(!logo.hasAlphaChannel());
        for (const QPoint corner : {QPoint(0, 0), QPoint(209, 0), QPoint(0, 60), QPoint(209, 60)})
            QCOMPARE(QColor(logo.pixel(corner)), QColor(Qt::white));

        // The bar: dark along its top and bottom rows, white letters in between.
        for (int x = 68; x <= 202; ++x)
            for (int y : {47, 53})
                QVERIFY2(QColor(logo.pixel(x, y)).value() < 80, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        int letterPixels = 0;
        for (int y = 48; y <= 52; ++y)
            for (int x = 68; x <= 202; ++x)
                letterPixels += logo.pixel(x, y) == qRgb(255, 255, 255);
        QVERIFY2(letterPixels >= 100, qPrintable(QString::number(letterPixels)));
        // Nothing below the bar, nothing left of the emblem.
        for (int x = 0; x < 210; ++x)
            QCOMPARE(QColor(logo.pixel(x, 58)), QColor(Qt::white));
        for (int y = 0; y < 61; ++y)
            QCOMPARE(QColor(logo.pixel(3, y)), QColor(Qt::white));

        // The brand name is warm: red above green above blue, in much of its box.
        int warm = 0;
        for (int y = 11; y <= 33; ++y) {
            for (int x = 65; x <= 203; ++x) {
                const QColor c(logo.pixel(x, y));
                warm += c.red() > 180 && c.red() > c.green() + 60 && c.green() > c.blue();
            }
        }
        QVERIFY2(warm >= 139 * 23 / 5, qPrintable(QString::number(warm)));

        // The emblem in two colours, and round: its box's corners stay white.
        int blue = 0, red = 0;
        for (int y = 8; y <= 56; ++y) {
            for (int x = 7; x <= 57; ++x) {
                const QColor c(logo.pixel(x, y));
                blue += c.blue() > c.red() + 60;
                red += c.red() > c.blue() + 60 && c.red() > c.green() + 60;
            }
        }
        QVERIFY2(blue >= 300 && red >= 300, qPrintable(QStringLiteral("blue %1 red %2").arg(blue).arg(red)));
        for (const QPoint corner : {QPoint(9, 10), QPoint(55, 10), QPoint(9, 54), QPoint(55, 54)})
            QCOMPARE(QColor(logo.pixel(corner)), QColor(Qt::white));
    }

    void mainIconSizes()
    {
        const QIcon icon = VisualResources::MainIcon();
        QList<QSize> sizes = icon.availableSizes();
        std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        // The installed sizes, and those 16 and 32 px take at 125 %, 150 % and 200 % (20, 24,
        // 40) and 48 px at 200 % (96).
        QCOMPARE(sizes, (QList<QSize>{{16, 16}, {20, 20}, {24, 24}, {32, 32}, {40, 40}, {48, 48}, {64, 64}, {96, 96}, {128, 128}}));
    }

    void mainIconAtEachSize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : VisualResources::MainIconSizes)
            QTest::addRow("%d px", size) << size;
    }

    // Soft edges, transparent corners, an opaque disc, and the four tiles in their places.
    void mainIconAtEachSize()
    {
        QFETCH(int, size);
        const QImage image = VisualResources::MainIcon().pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));

        int partial = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                partial += qAlpha(image.pixel(x, y)) > 0 && qAlpha(image.pixel(x, y)) < 255;
        QVERIFY2(partial >= size / 2, qPrintable(QString::number(partial)));
        for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);

        // The white disc shows between the tiles and the rim, left of centre.
        const QColor disc(image.pixel(size * 7 / 64, size / 2));
        QCOMPARE(disc.alpha(), 255);
        QVERIFY2(disc.value() > 190 && disc.hsvSaturation() < 40, qPrintable(disc.name()));

        // Each tile glows towards the centre in its own colour.
        const qreal c = size / 2.0;
        const qreal d = size * 0.1;
        struct Glow { QPointF at; int hue; const char *name; };
        const Glow glows[] = {
            {{c - d, c - d}, 15, "top left orange-red"},
            {{c + d, c - d}, 120, "top right green"},
            {{c - d, c + d}, 262, "bottom left violet"},
            {{c + d, c + d}, 52, "bottom right yellow"},
        };
        for (const Glow &glow : glows) {
            const int hue = hueAt(image, glow.at);
            QVERIFY2(hueNear(hue, glow.hue, 25), qPrintable(QStringLiteral("%1: hue %2").arg(QLatin1String(glow.name)).arg(hue)));
        }
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    VisualResourcesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_visual_resources.moc"
