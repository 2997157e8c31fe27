#include "app/resources/artwork/ArtKit.h"
#include "app/resources/artwork/Artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <map>

using namespace ArtKit;

namespace {

constexpr int Width = 210;
constexpr int Height = 61;
constexpr int Oversample = 4;

const QColor EmblemBlue(0x15, 0x52, 0xA6);
const QColor EmblemRed(0xE0, 0x34, 0x1E);

// The brand name, as large bold characters filling this box.
const QString BrandName = QStringLiteral("中威商务");
const QRectF BrandBox(65, 11, 139, 23);
const QString BrandFace = QStringLiteral("WenQuanYi Zen Hei");

// The web address bar and its letters.
const QRect AddressBar(68, 47, 135, 7);
const char *const Address = "WWW.ZORVANI.COM";
constexpr int LetterGap = 4;

// Block capitals five pixels high, drawn pixel by pixel so they stay crisp on the bar.
const std::map<char, PixelPattern> &blockLetters()
{
    static const std::map<char, PixelPattern> letters{
        {'W', {{"#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}}},
        {'Z', {{"#####", "...#.", "..#..", ".#...", "#####"}}},
        {'O', {{".###.", "#...#", "#...#", "#...#", ".###."}}},
        {'R', {{"####.", "#...#", "####.", "#..#.", "#...#"}}},
        {'V', {{"#...#", "#...#", "#...#", ".#.#.", "..#.."}}},
        {'A', {{".###.", "#...#", "#####", "#...#", "#...#"}}},
        {'N', {{"#...#", "##..#", "#.#.#", "#..##", "#...#"}}},
        {'I', {{"###", ".#.", ".#.", ".#.", "###"}}},
        {'C', {{".####", "#....", "#....", "#....", ".####"}}},
        {'M', {{"#...#", "##.##", "#.#.#", "#...#", "#...#"}}},
        {'.', {{".", ".", ".", ".", "#"}}},
    };
    return letters;
}

int addressWidth()
{
    int width = 0;
    for (const char *c = Address; *c; ++c)
        width += blockLetters().at(*c).width() + (c[1] ? LetterGap : 0);
    return width;
}

// The letters' pixels are the logo's own: at a larger scale each is a block of device
// pixels, edges on whole pixels, so they stay as crisp as at 1x.
void drawAddress(QImage &logo, qreal scale)
{
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto block = [&](const QRect &r, const QColor &colour) {
        const QPoint from(qCeil(r.left() * scale - 0.5), qCeil(r.top() * scale - 0.5));
        const QPoint to(qCeil((r.right() + 1) * scale - 0.5), qCeil((r.bottom() + 1) * scale - 0.5));
        p.fillRect(QRect(from, to - QPoint(1, 1)), colour);
    };
    block(AddressBar, QColor(0x2A, 0x2E, 0x36));
    int x = AddressBar.left() + (AddressBar.width() - addressWidth()) / 2;
    const int top = AddressBar.top() + 1;
    for (const char *c = Address; *c; ++c) {
        const PixelPattern &letter = blockLetters().at(*c);
        for (int y = 0; y < letter.height(); ++y)
            for (int dx = 0; dx < letter.width(); ++dx)
                if (letter.at(dx, y))
                    block(QRect(x + dx, top + y, 1, 1), Qt::white);
        x += letter.width() + LetterGap;
    }
}

// The brand name's outline, spread to fill BrandBox. The characters are spaced apart a
// little and widened; the stroke that makes them bold is allowed for.
QPainterPath brandPath(qreal stroke)
{
    QFont face(BrandFace);
    face.setPixelSize(100);
    const QFontMetricsF metrics(face);
    QPainterPath path;
    qreal x = 0;
    for (const QChar ch : BrandName) {
        path.addText(x, 0, face, QString(ch));
        x += metrics.horizontalAdvance(ch) + 6;
    }
    const QRectF from = path.boundingRect();
    const QRectF to = BrandBox.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QTransform fit;
    fit.translate(to.left(), to.top());
    fit.scale(to.width() / from.width(), to.height() / from.height());
    fit.translate(-from.left(), -from.top());
    return fit.map(path);
}

void drawEmblem(QPainter &p)
{
    const QPointF c(32, 32);
    // The outer blue ring.
    QPainterPath ring;
    ring.addEllipse(c, 24.6, 24.0);
    ring.addEllipse(c, 19.4, 18.9);
    p.setPen(Qt::NoPen);
    p.setBrush(EmblemBlue);
    p.drawPath(ring);

    // The red disc inside, carrying a slanted white Z whose ends sweep into the ring.
    p.setBrush(EmblemRed);
    p.drawEllipse(c, 16.8, 16.4);

    QPainterPath z;
    z.moveTo(20.5, 21.5);
    z.lineTo(44.5, 21.5);
    z.lineTo(43.0, 25.5);
    z.lineTo(28.5, 38.5);
    z.lineTo(43.5, 38.5);
    z.lineTo(42.0, 42.5);
    z.lineTo(18.5, 42.5);
    z.lineTo(20.0, 38.5);
    z.lineTo(34.5, 25.5);
    z.lineTo(19.0, 25.5);
    z.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(z);

    // A blue swoosh across the red, sweeping out of the ring at the lower left.
    QPainterPath swoosh;
    swoosh.moveTo(9.5, 40.5);
    swoosh.cubicTo(20, 34.5, 38, 30.5, 54.0, 29.5);
    swoosh.cubicTo(40, 33.5, 24, 38.0, 12.0, 45.5);
    swoosh.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(swoosh.translated(0, -1.4));
    p.setBrush(EmblemBlue);
    p.drawPath(swoosh);
}

}  // namespace

namespace Artwork {

QImage LogoPicture(qreal scale)
{
    constexpr qreal stroke = 2.2;
    const QPainterPath brand = brandPath(stroke);
    const int width = ScaledSize(Width, scale);
    const int height = ScaledSize(Height, scale);

    QImage logo(width, height, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::white);
    QPainter p(&logo);

    // A soft light-grey drop shadow, below and to the right of the name; as soft at every scale.
    const QImage shadow = BoxBlur(RenderSmooth(width, height, width / scale, height / scale, Oversample, [&](QPainter &s) {
        s.setPen(QPen(QColor(0xB4, 0xB4, 0xB4), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        s.setBrush(QColor(0xB4, 0xB4, 0xB4));
        s.drawPath(brand.translated(2, 2));
    }), qRound(scale));
    p.drawImage(0, 0, shadow);

    p.drawImage(0, 0, RenderSmooth(width, height, width / scale, height / scale, Oversample, [&](QPainter &s) {
        drawEmblem(s);
        QLinearGradient warm(QPointF(0, BrandBox.top()), QPointF(0, BrandBox.bottom()));
        warm.setColorAt(0, QColor(0xF5, 0x8A, 0x1C));
        warm.setColorAt(1, QColor(0xD8, 0x3A, 0x14));
        s.setPen(QPen(QBrush(warm), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        s.setBrush(warm);
        s.drawPath(brand);
    }));
    p.end();

    drawAddress(logo, scale);
    return logo.convertToFormat(QImage::Format_RGB32);
}

}  // namespace Artwork
