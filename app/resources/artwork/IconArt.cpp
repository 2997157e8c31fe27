/*
 * Draws the application icon on a 128-unit square and renders it, oversampled, to a square picture
 * of the asked size. The painting goes from back to front: a soft halo, a glossy disc, then
 * coloured glass tiles, so each layer hides what it covers of the ones below. The wanted size also
 * travels down to the drawing code, because line widths depend on how many design units one output
 * pixel spans.
 */
#include "app/resources/artwork/ArtKit.h"
#include "app/resources/artwork/Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

using namespace ArtKit;

namespace {

// Designed on a 128-unit square and drawn at every size from the same shapes.
constexpr qreal Design = 128;

struct Tile {
    QRectF box;
    QPointF meeting;  // the corner where the four tiles meet: the glow's centre
    QColor glow;
    QColor ground;
};

void drawTile(QPainter &p, const Tile &tile, qreal outline)
{
    QPainterPath shape;
    shape.addRoundedRect(tile.box, 8, 8);

    // With 36-unit tiles the gradient's radius is 46.8 units. The plain ground colour is reached
    // at 0.8 of that, about 37 units from the meeting corner, so the tile's far corner is flat
    // ground.
    QRadialGradient light(tile.meeting, tile.box.width() * 1.3);
    light.setColorAt(0.0, Mix(tile.glow, Qt::white, 0.35));
    light.setColorAt(0.12, tile.glow);
    light.setColorAt(0.45, Mix(tile.glow, tile.ground, 0.7));
    light.setColorAt(0.8, tile.ground);
    light.setColorAt(1.0, tile.ground);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawPath(shape);

    // Glass: a bright sheen over the upper half, ending in a soft curve.
    const QRectF b = tile.box;
    QPainterPath sheen;
    sheen.moveTo(b.left() + 3, b.top() + 8);
    sheen.quadTo(b.left() + 3, b.top() + 3, b.left() + 8, b.top() + 3);
    sheen.lineTo(b.right() - 8, b.top() + 3);
    sheen.quadTo(b.right() - 3, b.top() + 3, b.right() - 3, b.top() + 8);
    sheen.lineTo(b.right() - 3, b.top() + b.height() * 0.38);
    sheen.quadTo(b.center().x(), b.top() + b.height() * 0.52, b.left() + 3, b.top() + b.height() * 0.38);
    sheen.closeSubpath();
    Gloss(p, sheen, QRectF(b.left(), b.top() + 3, b.width(), b.height() * 0.4), 0.55);

    p.setPen(QPen(QColor(0x26, 0x28, 0x2C), outline));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void drawIcon(QPainter &p, int size)
{
    const QPointF c(64, 64);
    const qreal pixel = Design / size;  // one device pixel in design units

    // The rim's outer edge fades out softly.
    QRadialGradient halo(c, 63.5);
    // The disc drawn next reaches 57.5 units out, so of this ring mainly the outward fade stays
    // visible.
    halo.setColorAt(0.0, QColor(0x70, 0x70, 0x70, 0));
    halo.setColorAt(0.86, QColor(0x70, 0x70, 0x70, 0));
    halo.setColorAt(0.915, QColor(0x70, 0x70, 0x70, 170));
    halo.setColorAt(1.0, QColor(0x70, 0x70, 0x70, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, 63.5, 63.5);

    // The glossy white disc, shaded light grey away from the light.
    const qreal r = 57.5;
    QRadialGradient disc(c + QPointF(-16, -20), r * 1.45);
    disc.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
    disc.setColorAt(0.5, QColor(0xF2, 0xF2, 0xF3));
    disc.setColorAt(1.0, QColor(0xC4, 0xC6, 0xC9));
    p.setPen(QPen(QColor(0x98, 0x9A, 0x9E), std::max(1.6, pixel * 0.8)));
    p.setBrush(disc);
    p.drawEllipse(c, r, r);
    Spot(p, c + QPointF(-20, -34), 26, 12, 0.9);

    // Below 32 pixels the outline grows with the pixel so that it does not thin away: at size 16 a
    // pixel is 8 units and the outline 5.2, while at 64 it is the fixed 2.6.
    const qreal outline = std::max(2.6, pixel * 0.65);
    const qreal t = 36;  // tile size
    const qreal gap = 3;
    const qreal a = c.x() - gap / 2 - t;
    const qreal b = c.x() + gap / 2;
    const Tile tiles[] = {
        {QRectF(a, a, t, t), QPointF(a + t, a + t), QColor(0xFF, 0x4A, 0x1C), QColor(0xDA, 0xC8, 0xCA)},
        {QRectF(b, a, t, t), QPointF(b, a + t), QColor(0x3C, 0xF0, 0x3A), QColor(0xC6, 0xD6, 0xC6)},
        {QRectF(a, b, t, t), QPointF(a + t, b), QColor(0xC8, 0xA8, 0xFF), QColor(0x2A, 0x22, 0x78)},
        {QRectF(b, b, t, t), QPointF(b, b), QColor(0xFF, 0xF0, 0x2C), QColor(0x6A, 0x40, 0x0E)},
    };
    for (const Tile &tile : tiles)
        drawTile(p, tile, outline);
}

}  // namespace

namespace Artwork {

QImage IconPicture(int size)
{
    // Small sizes are oversampled more: 16 gives 32, while 256 gives 2, raised to 4. The size must
    // be above zero, since it divides here.
    const int oversample = std::max(4, 512 / size);
    const QImage smooth = RenderSmooth(size, size, Design, Design, oversample,
                                       [size](QPainter &p) { drawIcon(p, size); });
    return smooth.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace Artwork
