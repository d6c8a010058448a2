#pragma once

#include <QImage>
#include <QProxyStyle>

class QAbstractScrollArea;

// A style that draws a scroll bar as its base style does, a band of pixel rows at a time. Qt's
// painter hands a fill of more than 95 rows to its thread pool and waits for it to finish; for the
// gradients and lines of a scroll bar as tall as a table, waking those threads costs several times
// what the fill does (a paint took 0.5-1.5 ms here, 2-3 ms the first time, when the threads are
// started; in bands 0.15-0.35 ms), while a band's fill is done on the spot. Each band is drawn into an image
// of its own and copied onto the bar, so nothing the base style does can reach past the band. Anything this
// cannot draw the same way (a transformed, translucent or otherwise composed painter, a fractional pixel
// ratio) is drawn by the base style in one piece.
class BandedScrollBarStyle final : public QProxyStyle {
public:
    explicit BandedScrollBarStyle(QStyle* base); // takes `base`

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    mutable QImage band_; // kept from one paint to the next
};

// Gives `area`'s vertical scroll bar that style over a style of the same kind as the area's, when
// that kind is Fusion, whose scroll bars come out the same in bands to the pixel (in others a line
// that ends at a band's edge can be drawn otherwise); the style is owned by `area`.
void DrawScrollBarInBands(QAbstractScrollArea& area);
