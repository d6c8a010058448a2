#pragma once

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

class QLineEdit;

// A cell's text as it is drawn in its room: its glyphs where they go, or not drawn here when Qt's own
// item drawing draws it.
struct LaidOutText {
    bool drawn = false;
    QList<QGlyphRun> runs;
    int top = 0; // how far below the room's top the text's top is
};
// What a cell text's layout depends on.
struct LaidOutTextKey {
    QString text;
    QFont font;
    QSize room;
    bool wrapped = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    unsigned alignment = 0;
    Qt::TextElideMode elide = Qt::ElideRight;
    bool operator==(const LaidOutTextKey&) const = default;
};
size_t qHash(const LaidOutTextKey& key, size_t seed = 0) noexcept;
// The texts laid out last, by what they cost in memory.
using LaidOutTexts = QCache<LaidOutTextKey, LaidOutText>;

// Edits a book cell in place and stores every change in the cell at once, so that whatever is on
// screen is what the book logic reads, even while the cell is still being edited. Escape gives the
// cell back the text it had when the edit began. A cell whose text does not fit, or that carries a
// mark, tells it in a tool tip. The editor is named after the cell it edits, and a marked cell keeps
// showing its mark while it is selected. A cell is drawn as Qt draws items, its text laid out once
// where Qt's drawing would lay it out three times, and not again while it is among the texts drawn
// last: a repaint lays out only texts new to it, and a paste's first screen, drawn ahead while its text
// comes, none.
class CellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Draws the text `shown` as a cell of `option`'s place and state shows it, no model asked, and
    // nothing else of the cell: ahead of a paint, so that the text is kept laid out and the letters
    // it needs are made.
    void paintAhead(QPainter* painter, QStyleOptionViewItem option, const QString& shown) const;

signals:
    // An edit has ended with the cell changed from `before`, the text it held when the edit began, and
    // `markBefore`, its mark's message then (empty when it had none).
    void editFinished(const QModelIndex& index, const QString& before, const QString& markBefore) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void storeTypedText();

private:
    void restoreMark(const QLineEdit& editor) const;

    // Enough for a few screens of cells on the largest screens.
    static constexpr qsizetype LaidOutBytes = qsizetype{2} << 20;

    bool storing_ = false; // a keystroke is being stored: its echo needs no new editor text
    mutable LaidOutTexts laidOut_{LaidOutBytes};
};
