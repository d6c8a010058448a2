#pragma once

#include <QImage>
#include <QPoint>

#include <optional>

// The first pixel, row by row, where two drawings of the same size differ; nothing when none does.
inline std::optional<QPoint> FirstDifferentPixel(const QImage& drawn, const QImage& expected)
{
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (drawn.pixel(x, y) != expected.pixel(x, y))
                return QPoint(x, y);
    return std::nullopt;
}
