/*
 * Renders artwork from drawing callbacks and reworks the resulting pixels. RenderSmooth paints
 * large and averages down to soft edges, HardenEdges turns a soft-edged picture into one of fully
 * opaque and fully clear pixels, and BoxBlur spreads a picture out. Each of them returns a new
 * image and leaves its input alone. Gloss and Spot add white highlights through a painter whose
 * state they restore, and PixelPattern answers which cells of a text drawing are set.
 */
#include "app/resources/artwork/ArtKit.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstring>

namespace ArtKit {

// The callback draws in design units, whatever the output size: at width 48, oversample 4 and a
// design width of 24, the large image is 192 wide and one unit covers 8 of its pixels.
QImage RenderSmooth(int width, int height, qreal designWidth, qreal designHeight, int oversample,
                    const Drawing &draw)
{
    QImage large(width * oversample, height * oversample, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read below.
        QPainter painter(&large);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(large.width() / designWidth, large.height() / designHeight);
        draw(painter);
    }

    // A plain box average of each oversample x oversample block: exact coverage, and the
    // same bytes on every machine.
    QImage small(width, height, QImage::Format_ARGB32_Premultiplied);
    const int n = oversample * oversample;
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(small.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < oversample; ++sy) {
                const auto *in = reinterpret_cast<const QRgb *>(large.constScanLine(y * oversample + sy));
                for (int sx = 0; sx < oversample; ++sx) {
                    const QRgb p = in[x * oversample + sx];
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    sum[3] += qAlpha(p);
                }
            }
            // Adding n / 2 rounds to the nearest: with oversample 4, a sum of 2040 gives 2048 / 16
            // = 128, not 127. The channels are premultiplied, so clear samples carry no colour of
            // their own into the average.
            out[x] = qRgba((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n, (sum[3] + n / 2) / n);
        }
    }
    return small;
}

// Alpha 128 and up becomes opaque, anything less becomes clear. Neighbours are tested in the
// source, never in the result, so the order of the scan does not matter.
QImage HardenEdges(const QImage &smooth)
{
    // The blend with white below multiplies by alpha itself, so it needs channels that are not
    // premultiplied.
    const QImage source = smooth.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    // Positions outside the image count as clear, which makes opaque pixels on its border part of
    // the outline.
    auto opaque = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(source.pixel(x, y)) >= 128;
    };

    QImage hard(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!opaque(x, y)) {
                hard.setPixel(x, y, qRgba(0, 0, 0, 0));
                continue;
            }
            const QRgb p = source.pixel(x, y);
            const qreal a = qAlpha(p) / 255.0;
            // What the pixel would show over white.
            qreal r = qRed(p) * a + 255 * (1 - a);
            qreal g = qGreen(p) * a + 255 * (1 - a);
            qreal b = qBlue(p) * a + 255 * (1 - a);
            // Only the four direct neighbours count; a clear pixel touching diagonally makes no
            // outline.
            const bool outline = !opaque(x - 1, y) || !opaque(x + 1, y) || !opaque(x, y - 1) || !opaque(x, y + 1);
            if (outline) {
                constexpr qreal wash = 0.78;
                // Moves the channel 78 % of the way to white. Black at alpha 128 is 127 over
                // white, then 127 + 128 * 0.78 = 226.84, stored as 227.
                r = r + (255 - r) * wash;
                g = g + (255 - g) * wash;
                b = b + (255 - b) * wash;
            }
            // Fully transparent pixels are black in the stored form, so no opaque one may be.
            const int ri = std::max(1, qRound(r));
            hard.setPixel(x, y, qRgba(ri, qRound(g), qRound(b), 255));
        }
    }
    return hard;
}

// Averages the square of 2 * radius + 1 pixels a side around each pixel. Radius 0 leaves the
// pixels as they are; a negative one would leave count at 0 for the division.
QImage BoxBlur(const QImage &image, int radius)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    const int w = source.width();
    const int h = source.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            int count = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx;
                    const int sy = y + dy;
                    // Counted before the bounds test, so positions outside weigh in as clear and
                    // the picture fades at its borders. At radius 1, the corner of an opaque white
                    // image has 4 of 9 samples: 1020 / 9 gives 113.
                    ++count;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const QRgb p = source.pixel(sx, sy);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    sum[3] += qAlpha(p);
                }
            }
            out.setPixel(x, y, qRgba(sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count));
        }
    }
    return out;
}

// Linear in each channel, alpha included: t = 0 gives a, t = 1 gives b.
QColor Mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

void Gloss(QPainter &painter, const QPainterPath &shape, const QRectF &area, qreal strength)
{
    // The fade follows area, not shape: parts of the shape above area get the full strength, parts
    // below it get nothing.
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, strength));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(shape);
    painter.restore();
}

void Spot(QPainter &painter, const QPointF &centre, qreal rx, qreal ry, qreal strength)
{
    painter.save();
    painter.translate(centre);
    // A radial gradient is round, so a circle of radius rx is squashed into the ellipse: rx 20 and
    // ry 5 scale y by 0.25. Translating first keeps the centre in place. rx must not be 0.
    painter.scale(1, ry / rx);
    QRadialGradient gradient(QPointF(0, 0), rx);
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, strength));
    gradient.setColorAt(0.45, QColor::fromRgbF(1, 1, 1, strength * 0.6));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), rx, rx);
    painter.restore();
}

// Rows may differ in length; the longest sets the width, and no rows give 0.
int PixelPattern::width() const
{
    std::size_t widest = 0;
    for (const char *row : rows)
        widest = std::max(widest, std::strlen(row));
    return static_cast<int>(widest);
}

bool PixelPattern::at(int x, int y) const
{
    if (y < 0 || y >= height() || x < 0)
        return false;
    const char *row = rows[static_cast<std::size_t>(y)];
    // Cells past the end of a short row count as unset. The length is tested first, so row[x]
    // stays inside the string.
    return x < static_cast<int>(std::strlen(row)) && row[x] == '#';
}

}  // namespace ArtKit
