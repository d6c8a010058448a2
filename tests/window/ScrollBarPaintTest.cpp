// A scroll bar drawn a band at a time looks the same, to the pixel, as one that its style (Fusion)
// draws in one piece, whatever its state.
#include "SamePixels.h"
#include "window/BandedScrollBars.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

namespace {

// `shot` turns each value into a page step, a value, an enabled flag and at most one pointer
// event. AtTop, Disabled and ArrowHeld all start from value 0.
enum class State { AtTop, InTheMiddle, AtTheEnd, LargeSlider, Disabled, ArrowHovered, SliderHeld, ArrowHeld };

// The middle of `part` of `bar` as its style lays it out.
QPoint Middle(const QScrollBar& bar, QStyle::SubControl part)
{
    // The option is filled by hand because the bar's own initStyleOption is protected. The style
    // places the slider from the range, page step and position, so these must match the bar or the
    // point returned would miss the part.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar).center();
}

} // namespace

// Lets State be a column of the test's data table and be read back by QFETCH. The macro
// specialises a template of Qt's, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(State)

class ScrollBarPaintTest : public QObject {
    Q_OBJECT

private slots:
    void scrollBarsLookAsTheirStyleDrawsThem_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<State>("state");
        const std::pair<const char*, State> states[] = {
            {"at the top", State::AtTop},       {"in the middle", State::InTheMiddle},
            {"at the end", State::AtTheEnd},    {"a slider across bands", State::LargeSlider},
            {"disabled", State::Disabled},      {"arrow under the pointer", State::ArrowHovered},
            {"slider held", State::SliderHeld}, {"arrow held", State::ArrowHeld},
        };
        // One band and a row more; many bands and a part of one.
        for (const int height : {89, 700})
            for (const auto& [name, state] : states)
                QTest::addRow("%d rows, %s", height, name) << height << state;
    }
    void scrollBarsLookAsTheirStyleDrawsThem()
    {
        QFETCH(int, height);
        QFETCH(State, state);
        // setStyle does not take ownership, so both styles are held here and outlive the bars,
        // which die inside `shot`.
        const std::unique_ptr<QStyle> whole(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(whole);
        BandedScrollBarStyle banded(QStyleFactory::create(QStringLiteral("Fusion")));

        // Each call builds a new bar and takes it through the same steps, so the style is the only
        // difference between the two pictures.
        const auto shot = [&](QStyle* drawing) {
            QScrollBar bar(Qt::Vertical);
            bar.setStyle(drawing);
            bar.resize(bar.sizeHint().width(), height);
            bar.setRange(0, 100'000);
            // The slider's share of the groove is page / (range + page): 50,000 / 150,000 is a
            // third of it, while 30 leaves a slider of the style's minimum length.
            bar.setPageStep(state == State::LargeSlider ? 50'000 : 30);
            const bool middle = state == State::InTheMiddle || state == State::LargeSlider ||
                                state == State::ArrowHovered || state == State::SliderHeld;
            bar.setValue(middle ? 61'234 : state == State::AtTheEnd ? 100'000 : 0);
            bar.setEnabled(state != State::Disabled);
            // The bar is never shown, so no real pointer can reach it; the hover event is sent to
            // it directly.
            if (state == State::ArrowHovered) {
                const QPoint at = Middle(bar, QStyle::SC_ScrollBarSubLine);
                QHoverEvent moved(QEvent::HoverMove, at, bar.mapToGlobal(at), QPoint(-1, -1));
                QCoreApplication::sendEvent(&bar, &moved);
            }
            if (state == State::SliderHeld)
                QTest::mousePress(&bar, Qt::LeftButton, {}, Middle(bar, QStyle::SC_ScrollBarSlider));
            if (state == State::ArrowHeld)
                QTest::mousePress(&bar, Qt::LeftButton, {}, Middle(bar, QStyle::SC_ScrollBarAddLine));
            // The picture is taken before the release below, while the slider or arrow is still
            // drawn as held.
            QImage image = bar.grab().toImage();
            if (state == State::SliderHeld || state == State::ArrowHeld)
                QTest::mouseRelease(&bar, Qt::LeftButton);
            return image;
        };
        const QImage expected = shot(whole.get());
        const QImage drawn = shot(&banded);
        // The sizes must agree first: the search below walks the expected size and reads the same
        // coordinates in the other picture.
        QCOMPARE(drawn.size(), expected.size());
        if (const std::optional<QPoint> at = FirstDifferentPixel(drawn, expected))
            QFAIL(qPrintable(QStringLiteral("the pixel at %1, %2 differs: %3, not %4")
                                 .arg(at->x())
                                 .arg(at->y())
                                 .arg(drawn.pixel(*at), 8, 16)
                                 .arg(expected.pixel(*at), 8, 16)));
    }
};

QTEST_MAIN(ScrollBarPaintTest)
#include "ScrollBarPaintTest.moc"
