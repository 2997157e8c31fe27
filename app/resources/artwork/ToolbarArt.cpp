/*
 * Draws the toolbar pictures as vector shapes and turns them into images with hard, 1-bit edges.
 * Each picture function hands a drawing callback to one shared helper, which works out the device
 * size, renders the callback oversampled and hardens the result. Inside a callback, pen, brush and
 * transform stay set on the painter until changed, and later shapes cover earlier ones, so moving
 * a block can change the look of those after it. The signpost picture goes one step further and
 * clears single pixels after the hardening.
 */
#include "app/resources/artwork/ArtKit.h"
#include "app/resources/artwork/Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

using namespace ArtKit;

namespace {

// Serves both as the side at scale 1 and as the side of the design space, so one design unit is
// one pixel of the 1x picture.
constexpr int PictureSize = 48;
constexpr int Oversample = 8;

QImage toolbarPicture(qreal scale, const Drawing &draw)
{
    // Only the output side follows the scale, 60 at 1.25 for instance. The design space stays 48
    // units, so the callbacks need not know the scale. Hardening comes last because it judges the
    // averaged coverage of each final pixel.
    const int side = Artwork::ScaledSize(PictureSize, scale);
    return HardenEdges(RenderSmooth(side, side, PictureSize, PictureSize, Oversample, draw));
}

QPainterPath ellipsePath(const QRectF &r)
{
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // A polygon added to a path is left open; closing it makes the pen draw the last side and join
    // the corner.
    path.closeSubpath();
    return path;
}

// Positions and feature sizes are fractions of the radius, but the pen widths are fixed, so a much
// smaller or larger face would need other widths to keep its look.
void drawSmiley(QPainter &p, const QPointF &c, qreal r)
{
    const QRectF face(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QLinearGradient skin(face.topLeft(), face.bottomLeft());
    skin.setColorAt(0.0, QColor(0xF7, 0x9E, 0x4C));
    skin.setColorAt(0.55, QColor(0xFF, 0xC8, 0x38));
    skin.setColorAt(1.0, QColor(0xFF, 0xEE, 0x30));
    p.setPen(QPen(QColor(0xB8, 0x62, 0x12), 0.9));
    p.setBrush(skin);
    p.drawEllipse(face);

    // Rounded shading towards the rim makes the face a ball rather than a disc.
    QRadialGradient shade(c + QPointF(-r * 0.25, -r * 0.3), r * 1.15);
    // The gradient's centre sits up and to the left, so the shading is one-sided: the upper-left
    // rim is about 0.61 r away, short of the 0.86 r where the tint begins, while the lower-right
    // rim, at 1.39 r, gets it in full.
    shade.setColorAt(0.0, QColor(255, 255, 255, 0));
    shade.setColorAt(0.75, QColor(255, 255, 255, 0));
    shade.setColorAt(1.0, QColor(0xB0, 0x50, 0x00, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(face.adjusted(0.5, 0.5, -0.5, -0.5));

    const QColor brown(0x6E, 0x38, 0x0E);
    p.setPen(QPen(brown, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-r * 0.33, -r * 0.38), c + QPointF(-r * 0.33, -r * 0.08));
    p.drawLine(c + QPointF(r * 0.33, -r * 0.38), c + QPointF(r * 0.33, -r * 0.08));
    QPainterPath smile;
    smile.moveTo(c + QPointF(-r * 0.58, r * 0.18));
    smile.quadTo(c + QPointF(0, r * 0.85), c + QPointF(r * 0.58, r * 0.18));
    p.setPen(QPen(brown, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(smile);

    Spot(p, c + QPointF(-r * 0.38, -r * 0.62), r * 0.42, r * 0.22, 0.85);
}

}  // namespace

namespace Artwork {

// Rounds up so that a fractional size gets a whole last pixel: 210 at 1.25 is 262.5 and gives 263.
// The tiny amount taken off first stops floating-point noise from adding a pixel: 50 at 1.1 comes
// out slightly above 55 and must stay 55.
int ScaledSize(int size, qreal scale) { return qCeil(size * scale - 1e-9); }

QImage LoginPicture(qreal scale)
{
    return toolbarPicture(scale, [](QPainter &p) {
        QPainterPath bubble = ellipsePath(QRectF(2, 2.5, 38, 29));
        QPainterPath tail;
        tail.moveTo(9, 24);
        tail.quadTo(9.5, 34, 3, 41.5);
        tail.quadTo(14, 38, 21, 30);
        tail.closeSubpath();
        // Merging the tail into the ellipse gives one outline around both; as separate shapes,
        // each would be stroked across the other.
        bubble = bubble.united(tail);

        QRadialGradient body(QPointF(15, 10), 32);
        body.setColorAt(0.0, QColor(0x9F, 0xD6, 0xFF));
        body.setColorAt(0.45, QColor(0x33, 0x8C, 0xEE));
        body.setColorAt(1.0, QColor(0x0B, 0x3C, 0x9C));
        p.setPen(QPen(QColor(0x0A, 0x2E, 0x7A), 1.0));
        p.setBrush(body);
        p.drawPath(bubble);

        // The glass shine across the bubble's top.
        Gloss(p, ellipsePath(QRectF(7, 4, 28, 12)), QRectF(7, 4, 28, 12), 0.85);

        // The exclamation mark.
        const QColor ink(0x08, 0x24, 0x6A);
        QPainterPath bar;
        bar.moveTo(15.2, 8.5);
        bar.lineTo(20.8, 8.5);
        bar.lineTo(19.2, 20.5);
        bar.lineTo(16.8, 20.5);
        bar.closeSubpath();
        p.setPen(QPen(ink, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(ink);
        p.drawPath(bar);
        p.drawEllipse(QPointF(18, 24.3), 2.2, 2.2);

        drawSmiley(p, QPointF(34.5, 34.5), 12.0);
    });
}

QImage SupplyPicture(qreal scale)
{
    return toolbarPicture(scale, [](QPainter &p) {
        // Drawn level, then turned so that the folder's right side rises.
        p.translate(24, 26);
        // With y pointing down, a negative angle turns anticlockwise. The two moves around it make
        // (24, 26) the pivot. Everything drawn afterwards is turned too: the flap's corner at
        // (46.5, 22.5) lands near (45.4, 18.3).
        p.rotate(-11);
        p.translate(-24, -26);

        const QColor edge(0x2A, 0x66, 0x08);

        // Back panel with its tab.
        QPainterPath back;
        back.moveTo(5, 12);
        back.lineTo(7, 8.5);
        back.lineTo(17, 8.5);
        back.lineTo(19, 12);
        back.lineTo(42, 12);
        back.quadTo(43.5, 12, 43.5, 13.5);
        back.lineTo(43.5, 38);
        back.lineTo(5, 38);
        back.closeSubpath();
        QLinearGradient backFill(QPointF(0, 8), QPointF(0, 38));
        backFill.setColorAt(0, QColor(0x8F, 0xD0, 0x2C));
        backFill.setColorAt(1, QColor(0x48, 0x92, 0x10));
        p.setPen(QPen(edge, 1.0));
        p.setBrush(backFill);
        p.drawPath(back);

        // The orange index tab in the opening, and the sheet it belongs to.
        QPainterPath sheet = polygonPath({{9, 17}, {39, 17}, {39, 36}, {9, 36}});
        p.setPen(QPen(QColor(0xB8, 0xB8, 0xA8), 0.6));
        p.setBrush(QColor(0xFA, 0xFA, 0xF0));
        p.drawPath(sheet);
        QPainterPath tab;
        tab.moveTo(27, 18);
        tab.lineTo(28.5, 13.5);
        tab.lineTo(37.5, 13.5);
        tab.lineTo(39, 18);
        tab.closeSubpath();
        tab.addRect(QRectF(9, 17.5, 30, 3));
        QLinearGradient tabFill(QPointF(0, 13), QPointF(0, 22));
        tabFill.setColorAt(0, QColor(0xFF, 0xB8, 0x48));
        tabFill.setColorAt(1, QColor(0xE8, 0x6E, 0x10));
        p.setPen(QPen(QColor(0xA8, 0x48, 0x08), 0.7));
        p.setBrush(tabFill);
        // The strip overlaps the tab between 17.5 and 18. Under the path's default odd-even fill
        // that overlap would stay empty, and the inner edges would be stroked; simplifying fuses
        // both into one outline.
        p.drawPath(tab.simplified());

        // The lowered front flap, wider at its free edge.
        QPainterPath front = polygonPath({{1.5, 25}, {46.5, 22.5}, {43.5, 42}, {5, 42}});
        QLinearGradient frontFill(QPointF(0, 22.5), QPointF(0, 42));
        frontFill.setColorAt(0.0, QColor(0xD2, 0xF2, 0x5A));
        frontFill.setColorAt(0.35, QColor(0x9C, 0xD8, 0x28));
        frontFill.setColorAt(1.0, QColor(0x4E, 0x9A, 0x10));
        p.setPen(QPen(edge, 1.1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(frontFill);
        p.drawPath(front);

        // Yellow-green light along the flap's rolled top edge, and its shine.
        p.setPen(QPen(QColor(0xEE, 0xFF, 0x8A), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 26.3), QPointF(44.5, 23.9));
        Gloss(p, polygonPath({{4, 27}, {44, 24.5}, {43, 32}, {5, 33.5}}), QRectF(0, 24.5, 48, 9), 0.55);
        Spot(p, QPointF(14, 30), 8, 2.2, 0.55);
    });
}

QImage BuyRequestsPicture(qreal scale)
{
    return toolbarPicture(scale, [](QPainter &p) {
        const QColor brown(0x7A, 0x46, 0x0A);

        // The curved handle, behind the case.
        QPainterPath handle;
        handle.moveTo(21, 15);
        handle.cubicTo(21, 4.5, 37, 4.5, 37, 15);
        p.setBrush(Qt::NoBrush);
        // The same curve is stroked twice, 5.2 wide in brown and then 3 wide in gold, which leaves
        // a brown border of 1.1 on each side. The top and front, painted later, cover its lower
        // ends.
        p.setPen(QPen(brown, 5.2, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(handle);
        QLinearGradient grip(QPointF(0, 6), QPointF(0, 15));
        grip.setColorAt(0, QColor(0xFF, 0xE0, 0x70));
        grip.setColorAt(1, QColor(0xD8, 0x90, 0x10));
        p.setPen(QPen(QBrush(grip), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(handle);

        // The ribbed side panel on the left, lighter than the front.
        QPainterPath side = polygonPath({{3, 16}, {12, 19}, {12, 44}, {3, 40}});
        QLinearGradient sideFill(QPointF(3, 0), QPointF(12, 0));
        sideFill.setColorAt(0, QColor(0xFF, 0xEC, 0x9A));
        sideFill.setColorAt(1, QColor(0xF0, 0xC0, 0x48));
        p.setPen(QPen(brown, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(sideFill);
        p.drawPath(side);
        // t is the fraction of the way across the 9-unit panel. Over that width the top edge drops
        // by 3 units and the bottom edge by 4, so each rib follows the slant: t = 0.5 gives x =
        // 7.5, from 18.7 to 40.8, with 1.2 kept clear at both ends.
        for (qreal t : {0.28, 0.5, 0.72}) {
            const qreal x = 3 + 9 * t;
            p.setPen(QPen(QColor(0xC8, 0x8C, 0x22), 0.9));
            p.drawLine(QPointF(x, 16 + 3 * t + 1.2), QPointF(x, 40 + 4 * t - 1.2));
            p.setPen(QPen(QColor(0xFF, 0xF6, 0xC8), 0.6));
            p.drawLine(QPointF(x + 0.9, 16 + 3 * t + 1.5), QPointF(x + 0.9, 40 + 4 * t - 1.5));
        }

        // The top, seen a little from above.
        QPainterPath top = polygonPath({{3, 16}, {35, 12.5}, {45.5, 15.5}, {12, 19}});
        QLinearGradient topFill(QPointF(0, 12), QPointF(0, 19));
        topFill.setColorAt(0, QColor(0xFF, 0xE8, 0x80));
        topFill.setColorAt(1, QColor(0xF6, 0xC6, 0x30));
        p.setPen(QPen(brown, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(topFill);
        p.drawPath(top);

        // The front face, darkening to brown at its lower edge.
        QPainterPath front = polygonPath({{12, 19}, {45.5, 15.5}, {45.5, 40}, {12, 44}});
        QLinearGradient frontFill(QPointF(0, 16), QPointF(0, 44));
        frontFill.setColorAt(0.0, QColor(0xFF, 0xD4, 0x3A));
        frontFill.setColorAt(0.6, QColor(0xF0, 0xAE, 0x18));
        frontFill.setColorAt(1.0, QColor(0xB8, 0x74, 0x0C));
        // The brown pen set for the top is still in use here and draws the front's outline.
        p.setBrush(frontFill);
        p.drawPath(front);
        QLinearGradient edgeShade(QPointF(38, 0), QPointF(45.5, 0));
        edgeShade.setColorAt(0, QColor(0x8A, 0x4E, 0x08, 0));
        edgeShade.setColorAt(1, QColor(0x8A, 0x4E, 0x08, 120));
        p.setPen(Qt::NoPen);
        p.setBrush(edgeShade);
        p.drawPath(front);

        // The flap over the front's upper part, curved at its lower edge.
        QPainterPath flap;
        flap.moveTo(12, 19);
        flap.lineTo(45.5, 15.5);
        flap.lineTo(45.5, 26);
        // The curve hangs lower on the left, at 30.5 against 26, following the slant of the case.
        // Its middle passes near (28.9, 29.9), so the clasp centred at (29.5, 29.3) sits across
        // the flap's edge; moving one means moving the other.
        flap.cubicTo(38, 29.5, 20, 31.5, 12, 30.5);
        flap.closeSubpath();
        QLinearGradient flapFill(QPointF(0, 16), QPointF(0, 31));
        flapFill.setColorAt(0, QColor(0xFF, 0xE2, 0x5A));
        flapFill.setColorAt(1, QColor(0xF2, 0xB4, 0x22));
        p.setPen(QPen(brown, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(flapFill);
        p.drawPath(flap);
        Gloss(p, polygonPath({{13.5, 20.3}, {44, 17}, {44, 21}, {13.5, 24.5}}), QRectF(0, 17, 48, 7), 0.8);

        // The round blue clasp.
        const QPointF clasp(29.5, 29.3);
        QRadialGradient claspFill(clasp + QPointF(-0.8, -0.9), 3.2);
        claspFill.setColorAt(0, QColor(0xB8, 0xE4, 0xFF));
        claspFill.setColorAt(0.5, QColor(0x2C, 0x7C, 0xE0));
        claspFill.setColorAt(1, QColor(0x0C, 0x36, 0x8A));
        p.setPen(QPen(QColor(0x0A, 0x28, 0x66), 0.7));
        p.setBrush(claspFill);
        p.drawEllipse(clasp, 2.7, 2.7);
        Spot(p, QPointF(21, 36), 7, 2.5, 0.35);
    });
}

QImage ForumPicture(qreal scale)
{
    QImage picture = toolbarPicture(scale, [](QPainter &p) {
        // Filling the whole square makes each pixel fully covered, so the hardening leaves no
        // transparency, and the half-transparent shadow below blends with white.
        p.fillRect(QRectF(0, 0, 48, 48), Qt::white);

        // The shadow at the post's foot.
        QRadialGradient shadow(QPointF(25, 44.5), 12);
        shadow.setColorAt(0, QColor(0x80, 0x80, 0x80, 110));
        shadow.setColorAt(1, QColor(0x80, 0x80, 0x80, 0));
        p.save();
        p.translate(25, 44.5);
        // Flattens the circle and its gradient together, to 12 units either side but only about
        // 2.6 above and below. The translations keep it centred on the post's foot.
        p.scale(1, 0.22);
        p.translate(-25, -44.5);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(QPointF(25, 44.5), 12, 12);
        p.restore();

        // The post: light-brown wood with a rounder, darker side and a few grain lines.
        const QRectF post(21.5, 5, 6, 40);
        QLinearGradient wood(post.topLeft(), post.topRight());
        wood.setColorAt(0.0, QColor(0xE2, 0xBC, 0x86));
        wood.setColorAt(0.45, QColor(0xCC, 0x9C, 0x60));
        wood.setColorAt(1.0, QColor(0x94, 0x66, 0x34));
        p.setPen(QPen(QColor(0x74, 0x4C, 0x22), 0.8));
        p.setBrush(wood);
        p.drawRoundedRect(post, 1, 1);
        p.setPen(QPen(QColor(0xA8, 0x78, 0x44, 150), 0.5));
        p.drawLine(QPointF(23.4, 7), QPointF(23.2, 43));
        p.drawLine(QPointF(25.6, 9), QPointF(25.9, 42));

        // Top and bottom place the shading and the lit edge, so they must match the shape's own
        // extent. On return the pen is pale and the brush empty, so later drawing has to set its
        // own.
        auto board = [&](const QPainterPath &shape, const QColor &light, const QColor &dark, qreal top, qreal bottom) {
            QLinearGradient fill(QPointF(0, top), QPointF(0, bottom));
            fill.setColorAt(0, light);
            fill.setColorAt(1, dark);
            p.setPen(QPen(QColor(0x7C, 0x80, 0x86), 0.9, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(fill);
            p.drawPath(shape);
            // A paler lit edge along the top of each board.
            p.setPen(QPen(QColor(0xF6, 0xF7, 0xF8), 0.7));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(shape.boundingRect().left() + 3, top + 1), QPointF(shape.boundingRect().right() - 6, top + 1));
        };

        // The middle board is turned on the post, so it goes first: the post's front hides it.
        p.save();
        p.translate(24.5, 24.5);
        p.rotate(-14);
        p.translate(-24.5, -24.5);
        board(polygonPath({{11, 20.5}, {36, 20.5}, {41, 24.5}, {36, 28.5}, {11, 28.5}}), QColor(0xC4, 0xC8, 0xCC),
              QColor(0x94, 0x99, 0xA0), 20.5, 28.5);
        p.restore();
        p.setPen(QPen(QColor(0x74, 0x4C, 0x22), 0.8));
        p.setBrush(wood);
        // Paints a piece of the post over the middle board, which crosses it between about 19.6
        // and 29.4 once turned. The wood gradient runs only across x, so the piece is shaded like
        // the rest of the post.
        p.drawRect(QRectF(21.5, 19, 6, 12));

        // Top: long, pointing right. Lower: pointing left.
        board(polygonPath({{4, 7.5}, {38.5, 7.5}, {44.5, 12.5}, {38.5, 17.5}, {4, 17.5}}), QColor(0xEE, 0xEF, 0xF1),
              QColor(0xC2, 0xC6, 0xCB), 7.5, 17.5);
        board(polygonPath({{4.5, 35.5}, {10.5, 31}, {39, 31}, {39, 40}, {10.5, 40}}), QColor(0xEA, 0xEC, 0xEE),
              QColor(0xBC, 0xC0, 0xC6), 31, 40);

        // Nails holding the boards.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x6A, 0x6E, 0x74));
        for (const QPointF &nail : {QPointF(24.5, 12.5), QPointF(24.5, 24.5), QPointF(24.5, 35.5)})
            p.drawEllipse(nail, 0.8, 0.8);
    });

    // The tile is not quite whole: a few pixels, mostly at its lower-left corner, let the
    // toolbar through.
    const PixelPattern lowerLeft{{
        "#.........",
        "..........",
        "..........",
        "#.........",
        "..........",
        "#.#.......",
        "#.........",
        "##........",
        "###.......",
        "###.......",
        "####......",
        "#####..#..",
        "#######.#.",
    }};
    // The pattern is in the picture's own pixels: at a larger scale each of them covers the
    // device pixels whose centres fall in it.
    auto clear = [&](int x, int y) {
        // Device pixel i has its centre at i + 0.5, so the first one inside is x * scale - 0.5
        // rounded up. At 1.5, column 0 covers pixel 0 and column 1 covers pixels 1 and 2:
        // neighbours share a bound, with no gap or overlap.
        const int from = qCeil(x * scale - 0.5), to = qCeil((x + 1) * scale - 0.5);
        const int top = qCeil(y * scale - 0.5), bottom = qCeil((y + 1) * scale - 0.5);
        for (int dy = top; dy < bottom; ++dy)
            for (int dx = from; dx < to; ++dx)
                if (picture.rect().contains(dx, dy))
                    picture.setPixel(dx, dy, qRgba(0, 0, 0, 0));
    };
    // Anchors the pattern to the bottom edge: its 13 rows start at 35 and end at 47.
    const int originY = PictureSize - lowerLeft.height();
    for (int y = 0; y < lowerLeft.height(); ++y)
        for (int x = 0; x < lowerLeft.width(); ++x)
            if (lowerLeft.at(x, y))
                clear(x, originY + y);
    // Together with the pattern's own lower-left pixel, these clear all four corners of the tile.
    for (const QPoint &stray : {QPoint(47, 0), QPoint(47, 47), QPoint(0, 0)})
        clear(stray.x(), stray.y());
    return picture;
}

QImage ShopsPicture(qreal scale)
{
    return toolbarPicture(scale, [](QPainter &p) {
        // The plate: a square seen at a slant, with a pale rim and a darker thickness.
        const QPointF c(24, 38.5);
        // The lower outline lies below the plate's, at 41 against 38.5 at the sides and 47.5
        // against 45.5 in front. The strip left uncovered by the plate shows as its thickness.
        QPainterPath plateEdge = polygonPath({{1.5, 38.5}, {24, 30}, {46.5, 38.5}, {46.5, 41}, {24, 47.5}, {1.5, 41}});
        p.setPen(QPen(QColor(0x0C, 0x30, 0x78), 0.8));
        p.setBrush(QColor(0x12, 0x46, 0x9C));
        p.drawPath(plateEdge);
        QPainterPath plate = polygonPath({{1.5, 38.5}, {24, 30}, {46.5, 38.5}, {24, 45.5}});
        QLinearGradient plateFill(QPointF(0, 30), QPointF(0, 45.5));
        plateFill.setColorAt(0, QColor(0x6A, 0xB0, 0xF4));
        plateFill.setColorAt(1, QColor(0x1C, 0x62, 0xC8));
        p.setPen(QPen(QColor(0xD6, 0xEC, 0xFF), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(plateFill);
        p.drawPath(plate);

        // The globe's shadow line on the plate.
        QRadialGradient shadow(QPointF(0, 0), 11);
        // The gradient is centred on (0, 0) because it is used after the painter has moved to the
        // plate's centre; scaling by 0.15 then leaves a streak only 1.65 units above and below it.
        shadow.setColorAt(0, QColor(0x02, 0x0E, 0x30, 255));
        shadow.setColorAt(0.6, QColor(0x02, 0x0E, 0x30, 200));
        shadow.setColorAt(1, QColor(0x02, 0x0E, 0x30, 0));
        p.save();
        p.translate(c);
        p.scale(1, 0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(QPointF(0, 0), 11, 11);
        p.restore();

        // The globe.
        const QPointF g(24, 15);
        const qreal r = 13.5;
        QPainterPath globe = ellipsePath(QRectF(g.x() - r, g.y() - r, 2 * r, 2 * r));
        QRadialGradient glass(g + QPointF(-4, -5), r * 1.35);
        glass.setColorAt(0.0, QColor(0x8E, 0xD2, 0xFF));
        glass.setColorAt(0.45, QColor(0x2A, 0x82, 0xEA));
        glass.setColorAt(1.0, QColor(0x08, 0x34, 0x8C));
        p.setPen(QPen(QColor(0x0A, 0x2C, 0x74), 0.9));
        p.setBrush(glass);
        p.drawPath(globe);

        // Meridians and parallels, faint and light.
        p.save();
        // The clip keeps the lines and the glow inside the ball: the rim's ellipse further down
        // reaches about y = 30, past the globe's bottom at 28.5. The restore lifts it before the
        // highlights.
        p.setClipPath(globe);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xC8, 0xE8, 0xFF, 170), 0.8));
        for (qreal k : {0.38, 0.78})
            p.drawEllipse(g, r * k, r);
        p.drawLine(QPointF(g.x(), g.y() - r), QPointF(g.x(), g.y() + r));
        for (qreal dy : {-0.5, 0.0, 0.5}) {
            const qreal y = g.y() + dy * r;
            // Half the circle's chord at that height: 11.7 at dy = 0.5 and the full 13.5 at the
            // middle. dy must stay between -1 and 1 for the root to be defined.
            const qreal half = r * std::sqrt(1 - dy * dy);
            QPainterPath parallel;
            parallel.moveTo(g.x() - half, y);
            // The curve sags by half the control point's offset, about 1.6 units at dy = 0.5. Each
            // parallel sags downwards, so the globe seems seen from slightly above.
            parallel.quadTo(g.x(), y + half * 0.28, g.x() + half, y);
            p.drawPath(parallel);
        }
        // Light caught along the lower rim, as glass does.
        QRadialGradient rim(g + QPointF(2, 8), r * 0.8);
        rim.setColorAt(0, QColor(0x9E, 0xF0, 0xFF, 140));
        rim.setColorAt(1, QColor(0x9E, 0xF0, 0xFF, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(rim);
        p.drawEllipse(g + QPointF(2, 9), r * 0.8, r * 0.45);
        p.restore();

        Gloss(p, ellipsePath(QRectF(g.x() - 10, g.y() - 13.5, 20, 12)), QRectF(0, g.y() - 13.5, 48, 12), 0.9);
        Spot(p, g + QPointF(-5.5, -7), 3.6, 2.4, 1.0);
    });
}

}  // namespace Artwork
