#include "window/BandedScrollBars.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComplex>

#include <algorithm>
#include <cmath>

namespace {

// The tallest fill that Qt's painter does on the spot is 95 rows; a band is a whole number of 8-row
// steps, so that a pattern brush meets the next band where it would have.
constexpr int MostBandPixelRows = 88;

// The band's height in logical rows at `ratio` device pixels to one, or 0 when bands would not meet
// on whole pixels.
int BandRows(qreal ratio)
{
    const qreal whole = std::round(ratio);
    if (whole < 1 || std::abs(ratio - whole) > 1e-9)
        return 0;
    return MostBandPixelRows / static_cast<int>(whole) / 8 * 8;
}

} // namespace

BandedScrollBarStyle::BandedScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const
{
    const QRect whole = option->rect;
    const qreal ratio = painter->device()->devicePixelRatio();
    const int rows = BandRows(ratio);
    if (control != CC_ScrollBar || rows == 0 || whole.height() <= rows ||
        !painter->transform().isIdentity() || painter->opacity() < 1 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QSize bandSize = QSize(whole.width(), rows) * ratio;
    if (band_.size() != bandSize || band_.devicePixelRatio() != ratio) {
        band_ = QImage(bandSize, QImage::Format_ARGB32_Premultiplied);
        band_.setDevicePixelRatio(ratio);
    }
    QImage& band = band_;
    for (int top = whole.top(); top <= whole.bottom(); top += rows) {
        band.fill(Qt::transparent);
        {
            QPainter inBand(&band);
            inBand.setPen(painter->pen());
            inBand.setBrush(painter->brush());
            inBand.setBackground(painter->background());
            inBand.setBackgroundMode(painter->backgroundMode());
            inBand.setFont(painter->font());
            inBand.setRenderHints(painter->renderHints());
            inBand.setLayoutDirection(painter->layoutDirection());
            inBand.translate(-whole.left(), -top);
            inBand.setBrushOrigin(painter->brushOrigin());
            QProxyStyle::drawComplexControl(control, option, &inBand, widget);
        }
        const int height = std::min(rows, whole.bottom() + 1 - top);
        painter->drawImage(QPoint(whole.left(), top), band,
                           QRect(0, 0, band.width(), static_cast<int>(height * ratio)));
    }
}

void DrawScrollBarInBands(QAbstractScrollArea& area)
{
    const QString kind = area.style()->name();
    if (kind != QLatin1String("fusion"))
        return;
    QStyle* const base = QStyleFactory::create(kind);
    if (base == nullptr)
        return;
    auto* const style = new BandedScrollBarStyle(base);
    style->setParent(&area);
    area.verticalScrollBar()->setStyle(style);
}
