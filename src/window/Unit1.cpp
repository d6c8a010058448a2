#include "Unit1.h"

#include "BookTableModel.h"
#include "CellDelegate.h"
#include "MessageBox.h"
#include "ResultModel.h"
#include "TabularText.h"
#include "Utf8.h"
#include "catalogue/Books.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>

#include <limits>

namespace {

constexpr int TableRowHeight = 24;
// The most rows one paste may write; a larger paste writes nothing.
constexpr std::size_t MaxPastedRows = 100'000;
constexpr std::array ColumnWidths{130, 90, 85, 120};

QFrame* MakePanel(QWidget* parent, const QRect& geometry)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(geometry);
    return panel;
}

QPushButton* MakeButton(const QString& caption, QWidget* parent, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    return button;
}

// The smallest block of cells that holds every selected cell, or the current cell without a selection.
QRect SelectedBlock(const QAbstractItemView& view)
{
    QRect block;
    for (const QItemSelectionRange& range : view.selectionModel()->selection())
        block |= QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
    if (block.isEmpty() && view.currentIndex().isValid())
        block = QRect(view.currentIndex().column(), view.currentIndex().row(), 1, 1);
    return block;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), StringGrid1(new QTableView(this)), Panel1(MakePanel(this, {448, 0, 233, 393})),
      Panel2(MakePanel(this, {0, 328, 449, 65})),
      Button1(MakeButton(QStringLiteral("Добавить строку"), Panel2, {184, 16, 122, 33})),
      Button2(MakeButton(QStringLiteral("Удалить строку"), Panel2, {320, 16, 122, 33})),
      Button3(MakeButton(QStringLiteral("Button3"), Panel1, {72, 328, 75, 25})), Edit1(new QLineEdit(Panel1)),
      Label1(new QListView(Panel1)), bookTable_(new BookTableModel(this)), result_(new ResultModel(this)),
      showMessage_(ShowModalMessage)
{
    setWindowTitle(QStringLiteral("Form1"));
    resize(679, 393);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);

    SetUpTable();

    Edit1->setGeometry(56, 264, 121, 21);
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Edit1->setAccessibleName(QStringLiteral("Количество лет"));

    SetUpResultList();

    setTabOrder(StringGrid1, Button3);
    setTabOrder(Button3, Edit1);
    setTabOrder(Edit1, Label1);
    setTabOrder(Label1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TForm1::Button3Click);
    StringGrid1->installEventFilter(this);
    Label1->installEventFilter(this);

    FormCreate();
}

void TForm1::SetUpTable()
{
    StringGrid1->setGeometry(0, 0, 449, 329);
    StringGrid1->setModel(bookTable_);
    StringGrid1->setItemDelegate(new CellDelegate(StringGrid1));
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(TableRowHeight);
    StringGrid1->horizontalHeader()->setFixedHeight(TableRowHeight);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setSectionsClickable(false);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed);
    StringGrid1->setTabKeyNavigation(true);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TForm1::SetUpResultList()
{
    // The result list sits where the result label of a plain form would, but stops above the years
    // field and scrolls instead of running behind it.
    Label1->setGeometry(24, 16, 185, 240);
    Label1->setModel(result_);
    Label1->setUniformItemSizes(true);
    Label1->setTextElideMode(Qt::ElideNone);
    Label1->setFrameShape(QFrame::NoFrame);
    Label1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Label1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Label1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Label1->setAccessibleName(QStringLiteral("Результат"));
    QPalette labelLike = Label1->palette();
    labelLike.setColor(QPalette::Base, labelLike.color(QPalette::Window));
    Label1->setPalette(labelLike);
}

void TForm1::setMessageHandler(MessageHandler handler)
{
    showMessage_ = std::move(handler);
}

void TForm1::FormCreate()
{
    for (std::size_t column = 0; column < ColumnWidths.size(); ++column)
        StringGrid1->setColumnWidth(static_cast<int>(column), ColumnWidths[column]);
    SetRowCount(2);
}

void TForm1::Button1Click()
{
    SetRowCount(RowCount() + 1);
}

void TForm1::Button2Click()
{
    SetRowCount(RowCount() - 1);
}

void TForm1::Button3Click()
{
    catalogue::LoadBooks(*this, catalogue::Books);
    result_->setTitles(catalogue::FilterBooks(catalogue::Books, *this), Label1->font());
}

// The column titles are the table's header, never a data row: the table keeps at least that row.
void TForm1::SetRowCount(int rows)
{
    bookTable_->setDataRowCount(std::max(rows, 1) - 1);
}

int TForm1::RowCount() const
{
    return bookTable_->rowCount() + 1;
}

std::string_view TForm1::Cell(int column, int row) const
{
    return bookTable_->cellText(column, row - 1);
}

std::string TForm1::YearsText() const
{
    return ToUtf8(Edit1->text());
}

void TForm1::ShowMessage(std::string_view text)
{
    showMessage_(FromUtf8(text));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys typed into an open cell editor reach the editor, not the table.
    if (watched == StringGrid1) {
        if (key->matches(QKeySequence::Copy)) {
            CopyCells();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            PasteCells();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            ClearCells();
            return true;
        }
    } else if (watched == Label1 && key->matches(QKeySequence::Copy)) {
        CopyTitles();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::CopyCells()
{
    const QRect block = SelectedBlock(*StringGrid1);
    if (block.isEmpty())
        return;
    CellRange cells;
    for (int row = block.top(); row <= block.bottom(); ++row) {
        auto& line = cells.emplace_back();
        for (int column = block.left(); column <= block.right(); ++column)
            line.emplace_back(bookTable_->cellText(column, row));
    }
    QGuiApplication::clipboard()->setText(FromUtf8(WriteTabularText(cells)));
}

void TForm1::PasteCells()
{
    const CellRange cells = ReadTabularText(ToUtf8(QGuiApplication::clipboard()->text()));
    if (cells.empty())
        return;
    if (cells.size() > MaxPastedRows) {
        showMessage_(QStringLiteral("Вставить можно не более 100 000 строк за раз, а в буфере обмена их %1. "
                                    "Ничего не вставлено.")
                         .arg(cells.size()));
        return;
    }
    const QModelIndex current = StringGrid1->currentIndex();
    const int firstRow = current.isValid() ? current.row() : 0;
    const int firstColumn = current.isValid() ? current.column() : 0;
    const int rowsNeeded = firstRow + static_cast<int>(cells.size());
    if (rowsNeeded > bookTable_->rowCount())
        SetRowCount(rowsNeeded + 1);
    bookTable_->setCellTexts(firstColumn, firstRow, cells);
    const int lastColumn =
        std::min(BookTableModel::ColumnCount - 1, firstColumn + static_cast<int>(cells.front().size()) - 1);
    StringGrid1->selectionModel()->select(QItemSelection(bookTable_->index(firstRow, firstColumn),
                                                         bookTable_->index(rowsNeeded - 1, lastColumn)),
                                          QItemSelectionModel::ClearAndSelect);
}

void TForm1::ClearCells()
{
    const QRect block = SelectedBlock(*StringGrid1);
    if (block.isEmpty())
        return;
    const CellRange empty(static_cast<std::size_t>(block.height()),
                          std::vector<std::string>(static_cast<std::size_t>(block.width())));
    bookTable_->setCellTexts(block.left(), block.top(), empty);
}

void TForm1::CopyTitles()
{
    QModelIndexList selected = Label1->selectionModel()->selectedIndexes();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList titles;
    for (const QModelIndex& index : selected)
        titles.append(result_->title(index.row()));
    if (!titles.isEmpty())
        QGuiApplication::clipboard()->setText(titles.join(QLatin1Char('\n')));
}
