#pragma once

#include <QColor>
#include <QPalette>

// The background of an entry that a Show run rejected: a translucent red that stands out over a light
// and over a dark base alike.
[[nodiscard]] inline QColor MarkColor()
{
    return {230, 40, 40, 110};
}

// A selected marked cell is framed in the mark's colour, opaque, since the selection covers its background.
[[nodiscard]] inline QColor MarkFrameColor()
{
    return {210, 20, 20};
}
inline constexpr int MarkFrameWidth = 2;

// The background of a cell that an open search finds: a translucent yellow, as a marker pen leaves.
[[nodiscard]] inline QColor FoundColor()
{
    return {255, 200, 0, 120};
}

// The same mark laid over a palette's base, for widgets that paint their own background.
[[nodiscard]] inline QPalette MarkedPalette(QPalette palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor mark = MarkColor();
    const double a = mark.alphaF();
    const auto mix = [a](int under, int over) { return static_cast<int>(under * (1 - a) + over * a); };
    palette.setColor(QPalette::Base, QColor(mix(base.red(), mark.red()), mix(base.green(), mark.green()),
                                            mix(base.blue(), mark.blue())));
    return palette;
}
