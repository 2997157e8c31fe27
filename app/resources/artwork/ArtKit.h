#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;
class QPainterPath;

// Small drawing helpers shared by the pictures. Pictures are drawn as vector shapes in a
// design space of their own and rendered oversampled, so shading and outlines come out soft
// at the small sizes they are shown at.
namespace ArtKit {

using Drawing = std::function<void(QPainter &)>;

// Renders `draw`, which paints a design space of designWidth x designHeight units, onto a
// width x height picture. The drawing is made `oversample` times larger and averaged down.
// The result is premultiplied ARGB.
QImage RenderSmooth(int width, int height, qreal designWidth, qreal designHeight, int oversample,
                    const Drawing &draw);

// The toolbar pictures' transparency is 1-bit: every pixel that is at least half covered
// becomes fully opaque, every other one fully transparent. Opaque pixels on the outline keep
// what they would have shown over white, washed further towards white, which gives the pale
// one-pixel fringe that makes the pictures read cleanly on a grey toolbar.
QImage HardenEdges(const QImage &smooth);

// A box blur of the given radius over every channel (premultiplied input expected).
QImage BoxBlur(const QImage &image, int radius);

// a + (b - a) * t per channel, alpha included.
QColor Mix(const QColor &a, const QColor &b, qreal t);

// A glossy highlight: white fading from `strength` opacity at the top of `area` to nothing
// at its bottom, filling the given shape.
void Gloss(QPainter &painter, const QPainterPath &shape, const QRectF &area, qreal strength);

// A rounded highlight spot: white, brightest at its centre.
void Spot(QPainter &painter, const QPointF &centre, qreal rx, qreal ry, qreal strength);

// Pixels listed as rows of text: '#' marks a pixel, anything else is empty.
struct PixelPattern {
    std::vector<const char *> rows;
    int width() const;
    int height() const { return static_cast<int>(rows.size()); }
    bool at(int x, int y) const;
};

}  // namespace ArtKit
