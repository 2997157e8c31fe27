#pragma once

#include <QImage>
#include <QPoint>

#include <cstdlib>

// Finding the program's pictures in a grab of the screen.
namespace ScreenPictures {

constexpr int Tolerance = 10;  // per channel: the screen may round colours a little

inline bool sameColour(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= Tolerance && std::abs(qGreen(a) - qGreen(b)) <= Tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= Tolerance;
}

// Whether every opaque pixel of `picture` (in its own pixels) shows on `screen` (device
// pixels) with its top-left at `at`.
inline bool showsPictureAt(const QImage &screen, const QImage &picture, QPoint at)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            const QPoint s = at + QPoint(x, y);
            if (!screen.rect().contains(s) || !sameColour(screen.pixel(s), p))
                return false;
        }
    }
    return true;
}

}  // namespace ScreenPictures
