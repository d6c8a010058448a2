#include "window/Unit1.h"

#include "catalogue/Books.h"
#include "window/CommandButton.h"
#include "window/YearsField.h"
#include "window/result/ResultList.h"
#include "window/table/BookTable.h"
#include "window/table/BookTableModel.h"
#include "window/text/Utf8.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace {

constexpr std::array ColumnWidths{130, 90, 85, 120};

QFrame* MakePanel(QWidget* parent, const QRect& geometry, const QString& name)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(geometry);
    panel->setAccessibleName(name);
    return panel;
}

CommandButton* MakeButton(const QString& caption, const QString& description, QWidget* parent,
                          const QRect& geometry)
{
    auto* button = new CommandButton(caption, parent);
    button->setGeometry(geometry);
    button->setAccessibleDescription(description);
    return button;
}

// Screen readers are told the main window is a window, not a plain grouping.
QAccessibleInterface* AccessibleMainWindow(const QString& className, QObject* object)
{
    if (className == QLatin1String("TForm1") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

// Refuses every command while one waits on a message; nests.
class TForm1::Freeze {
public:
    explicit Freeze(TForm1& form) : form_(form)
    {
        if (++form_.frozen_ == 1)
            set(true);
    }
    ~Freeze()
    {
        if (--form_.frozen_ == 0)
            set(false);
    }
    Freeze(const Freeze&) = delete;
    Freeze& operator=(const Freeze&) = delete;

private:
    void set(bool frozen)
    {
        form_.StringGrid1->setFrozen(frozen);
        form_.Edit1->setReadOnly(frozen);
    }
    TForm1& form_;
};

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), StringGrid1(new BookTable(this)),
      Panel1(MakePanel(this, {448, 0, 233, 393}, QStringLiteral("Показ книг"))),
      Panel2(MakePanel(this, {0, 328, 449, 65}, QStringLiteral("Строки таблицы"))),
      Button1(MakeButton(QStringLiteral("Добавить строку"), QStringLiteral("Добавить строку внизу таблицы"),
                         Panel2, {184, 16, 122, 33})),
      Button2(MakeButton(QStringLiteral("Удалить строку"), QStringLiteral("Удалить нижнюю строку таблицы"),
                         Panel2, {320, 16, 122, 33})),
      Button3(MakeButton(QStringLiteral("Button3"),
                         QStringLiteral("Показать книги, изданные за последние N лет"), Panel1,
                         {72, 328, 75, 25})),
      Edit1(new YearsField(Panel1)), Label1(new ResultList(Panel1)), showMessage_(ShowModalMessage)
{
    static const bool accessibleWindow = (QAccessible::installFactory(AccessibleMainWindow), true);
    Q_UNUSED(accessibleWindow);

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
    StringGrid1->setMessageSink([this](const QString& text) { showFrozen(text, false); });
    Edit1->setGeometry(56, 264, 121, 21);
    // The result list sits where the result label of a plain form would, but stops above the years
    // field and scrolls instead of running behind it.
    Label1->setGeometry(24, 16, 185, 240);

    setTabOrder(StringGrid1, Button3);
    setTabOrder(Button3, Edit1);
    setTabOrder(Edit1, Label1);
    setTabOrder(Label1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Edit1, &YearsField::showRequested, this, &TForm1::Button3Click);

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
}

void TForm1::Button1Click()
{
    if (frozen_ == 0)
        StringGrid1->setRowCount(StringGrid1->RowCount() + 1);
}

void TForm1::Button2Click()
{
    if (frozen_ == 0)
        StringGrid1->setRowCount(StringGrid1->RowCount() - 1);
}

void TForm1::Button3Click()
{
    if (frozen_ != 0)
        return;
    const Freeze freeze(*this);
    StringGrid1->cells().clearMarks();
    Edit1->setMark({});
    yearMessages_ = 0;
    skipYearMessages_ = false;
    catalogue::LoadBooks(*this, catalogue::Books);
    Label1->setTitles(catalogue::FilterBooks(catalogue::Books, *this));
}

int TForm1::RowCount() const
{
    return StringGrid1->RowCount();
}

catalogue::Text TForm1::Cell(int column, int row) const
{
    return StringGrid1->cells().cell(column, row - 1);
}

std::string TForm1::YearsText() const
{
    return ToUtf8(Edit1->text());
}

void TForm1::ShowYearMessage(int row, std::string_view text)
{
    StringGrid1->cells().markYear(row - 1, text);
    if (skipYearMessages_)
        return;
    // From the second year message of a run on, the user may skip the rest.
    if (showFrozen(FromUtf8(text), ++yearMessages_ >= 2) == MessageAnswer::SkipTheRest)
        skipYearMessages_ = true;
}

void TForm1::ShowMessage(std::string_view text)
{
    const QString message = FromUtf8(text);
    if (text == catalogue::YearsLengthMessage || text == catalogue::YearsNumberMessage)
        Edit1->setMark(message);
    showFrozen(message, false);
}

MessageAnswer TForm1::showFrozen(const QString& text, bool offerSkip)
{
    const Freeze freeze(*this);
    return showMessage_(text, offerSkip);
}
