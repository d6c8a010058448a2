#include "Unit1.h"

#include "BookTableModel.h"
#include "CellDelegate.h"
#include "MessageBox.h"
#include "ResultModel.h"
#include "Utf8.h"
#include "catalogue/Books.h"

#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>

#include <limits>

namespace {

constexpr int TableRowHeight = 24;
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

    Edit1->setGeometry(56, 264, 121, 21);
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Edit1->setAccessibleName(QStringLiteral("Количество лет"));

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

    setTabOrder(StringGrid1, Button3);
    setTabOrder(Button3, Edit1);
    setTabOrder(Edit1, Label1);
    setTabOrder(Label1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

    FormCreate();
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
