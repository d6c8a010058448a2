#include "window/Unit1.h"

#include "catalogue/Books.h"
#include "window/CommandButton.h"
#include "window/ReadAgain.h"
#include "window/YearsField.h"
#include "window/find/FindBar.h"
#include "window/result/ResultList.h"
#include "window/result/ResultModel.h"
#include "window/table/BookTable.h"
#include "window/table/BookTableModel.h"
#include "window/text/ShownText.h"
#include "window/text/Utf8.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QSessionManager>

#include <algorithm>

namespace {

constexpr std::array ColumnWidths{130, 90, 85, 120};

// The window as designed, at its smallest size. When it grows, the table and the result list take
// the room; the right panel keeps to the right edge and the row buttons' panel to the bottom, its
// buttons to its right end, under the table's right edge, as designed.
constexpr QSize DesignedSize(679, 393);
constexpr QRect TableRect(0, 0, 449, 329);
constexpr QRect RightPanelRect(448, 0, 233, 393);
constexpr QRect RowPanelRect(0, 328, 449, 65);
constexpr QRect AddRowRect(184, 16, 122, 33);
constexpr QRect DeleteRowRect(320, 16, 122, 33);
constexpr QRect ShowRect(72, 328, 75, 25);
constexpr QRect YearsRect(56, 264, 121, 21);
// What the Show button does, which its caption does not say.
const QString ShowDescription = QStringLiteral("Показать книги, изданные за последние N лет");

// The result list sits where the result label of a plain form would, but stops above the years
// field and scrolls instead of running behind it.
constexpr QRect ResultRect(24, 16, 185, 240);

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

// An entry's text as a message quotes it: its beginning, in quotes, or a word for an empty one.
QString Quoted(std::string_view text)
{
    constexpr qsizetype QuotedCharacters = 60;
    return text.empty() ? QStringLiteral("пусто")
                        : QStringLiteral("«%1»").arg(ShownText(text, QuotedCharacters));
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
        form_.Edit1->setFrozen(frozen);
        form_.findBar->setFrozen(frozen);
    }
    TForm1& form_;
};

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), StringGrid1(new BookTable(this)),
      Panel1(MakePanel(this, RightPanelRect, QStringLiteral("Показ книг"))),
      Panel2(MakePanel(this, RowPanelRect, QStringLiteral("Строки таблицы"))),
      Button1(MakeButton(QStringLiteral("Добавить строку"), QStringLiteral("Добавить строку внизу таблицы"),
                         Panel2, AddRowRect)),
      Button2(MakeButton(QStringLiteral("Удалить строку"), QStringLiteral("Удалить нижнюю строку таблицы"),
                         Panel2, DeleteRowRect)),
      Button3(MakeButton(QStringLiteral("Button3"), ShowDescription, Panel1, ShowRect)),
      Edit1(new YearsField(Panel1)), Label1(new ResultList(Panel1)), findBar(new FindBar(*StringGrid1, this)),
      showMessage_(ShowModalMessage), askBeforeClosing_(AskBeforeClosing)
{
    static const bool accessibleWindow = (QAccessible::installFactory(AccessibleMainWindow), true);
    Q_UNUSED(accessibleWindow);

    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("booklist"), QIcon(QStringLiteral(":/booklist.svg"))));
    setMinimumSize(DesignedSize);
    resize(DesignedSize);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);

    StringGrid1->setGeometry(TableRect);
    StringGrid1->setMessageSink([this](const QString& text) { showFrozen(text, {}); });
    Edit1->setGeometry(YearsRect);
    Label1->setGeometry(ResultRect);
    // Hovering the Show button tells what its caption does not.
    Button3->setToolTip(ShowDescription);

    connect(StringGrid1, &BookTable::findRequested, findBar, &FindBar::request);
    connect(findBar, &FindBar::shapeChanged, this, &TForm1::layOutControls);

    setTabOrder(StringGrid1, findBar);
    setTabOrder(findBar, Button3);
    setTabOrder(Button3, Edit1);
    setTabOrder(Edit1, Label1);
    setTabOrder(Label1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Edit1, &YearsField::showRequested, this, &TForm1::Button3Click);

    // A change after a logout that did not happen counts again: the next close asks.
    const auto tableChanged = [this] { closeWithoutAsking_ = false; };
    connect(&StringGrid1->cells(), &QAbstractItemModel::dataChanged, this, tableChanged);
    connect(&StringGrid1->cells(), &QAbstractItemModel::rowsInserted, this, tableChanged);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            const bool userCanAnswer = manager.allowsInteraction();
            const bool mayEnd = letSessionEnd(userCanAnswer);
            if (userCanAnswer)
                manager.release();
            if (!mayEnd)
                manager.cancel();
        });
        // Nothing is kept, so a restored session would bring back only an empty table.
        connect(application, &QGuiApplication::saveStateRequest, this,
                [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
    }

    // The row buttons tell assistive technology how many rows there are, so that pressing one is heard
    // through the change of its description while the focus stays on it.
    const auto describeRowButtons = [this] {
        const QString rows = QStringLiteral("; сейчас строк: %1").arg(StringGrid1->cells().rowCount());
        Button1->setAccessibleDescription(QStringLiteral("Добавить строку внизу таблицы") + rows);
        Button2->setAccessibleDescription(QStringLiteral("Удалить нижнюю строку таблицы") + rows);
    };
    connect(&StringGrid1->cells(), &QAbstractItemModel::rowsInserted, this, describeRowButtons);
    connect(&StringGrid1->cells(), &QAbstractItemModel::rowsRemoved, this, describeRowButtons);
    describeRowButtons();

    FormCreate();
}

const QString TForm1::CloseQuestion = QStringLiteral(
    "В таблице есть записи, а программа ничего не сохраняет: после закрытия окна таблица пропадёт.\n\n"
    "Чтобы сохранить её, выделите все ячейки (Ctrl+A), скопируйте их (Ctrl+C) и вставьте в электронную "
    "таблицу, затем закройте окно.");

void TForm1::setMessageHandler(MessageHandler handler)
{
    showMessage_ = std::move(handler);
}

void TForm1::setCloseQuestionHandler(CloseQuestionHandler handler)
{
    askBeforeClosing_ = std::move(handler);
}

bool TForm1::letSessionEnd(bool userCanAnswer)
{
    if (userCanAnswer && !mayClose())
        return false;
    closeWithoutAsking_ = true;
    return true;
}

bool TForm1::mayClose()
{
    if (closeWithoutAsking_)
        return true;
    // The user is answering a box already; the window stays until it is closed.
    if (frozen_ != 0)
        return false;
    // What would be lost is what the table shows: rows removed by Delete row were removed by the user.
    const BookTableModel& cells = StringGrid1->cells();
    bool holdsText = false;
    for (int row = 0; row < cells.rowCount() && !holdsText; ++row)
        for (int column = 0; column < BookTableModel::ColumnCount && !holdsText; ++column)
            holdsText = !cells.cellText(row, column).empty();
    if (!holdsText)
        return true;
    const Freeze freeze(*this);
    return askBeforeClosing_(CloseQuestion) == CloseAnswer::Close;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutControls();
}

void TForm1::layOutControls()
{
    const int wider = std::max(0, width() - DesignedSize.width());
    const int taller = std::max(0, height() - DesignedSize.height());
    // The find bar, while open, takes the bottom of the table's room.
    const QRect tableRect = TableRect.adjusted(0, 0, wider, taller);
    const int barHeight = findBar->isHidden() ? 0 : findBar->sizeHint().height();
    StringGrid1->setGeometry(tableRect.adjusted(0, 0, 0, -barHeight));
    findBar->setGeometry(tableRect.left(), tableRect.bottom() + 1 - barHeight, tableRect.width(), barHeight);
    Panel1->setGeometry(RightPanelRect.translated(wider, 0).adjusted(0, 0, 0, taller));
    Panel2->setGeometry(RowPanelRect.translated(0, taller).adjusted(0, 0, wider, 0));
    Button1->setGeometry(AddRowRect.translated(wider, 0));
    Button2->setGeometry(DeleteRowRect.translated(wider, 0));
    Label1->setGeometry(ResultRect.adjusted(0, 0, 0, taller));
    Edit1->setGeometry(YearsRect.translated(0, taller));
    Button3->setGeometry(ShowRect.translated(0, taller));
}

void TForm1::FormCreate()
{
    for (std::size_t column = 0; column < ColumnWidths.size(); ++column)
        StringGrid1->setColumnWidth(static_cast<int>(column), ColumnWidths[column]);
}

// Add row and Delete row take the focus to the first cell of the new, or now last, row, so that what
// is typed next goes where a screen reader has just said; the same by mouse and by keyboard.
void TForm1::Button1Click()
{
    if (frozen_ == 0 && StringGrid1->setRowCount(StringGrid1->RowCount() + 1))
        StringGrid1->focusLastRow();
}

void TForm1::Button2Click()
{
    if (frozen_ == 0 && StringGrid1->setRowCount(StringGrid1->RowCount() - 1))
        StringGrid1->focusLastRow();
}

void TForm1::Button3Click()
{
    if (frozen_ != 0)
        return;
    const Freeze freeze(*this);
    StringGrid1->cells().clearMarks();
    Edit1->setMark({});
    yearsRejected_ = false;
    yearMessages_ = 0;
    skipYearMessages_ = false;
    // The titles are listed while the books are loaded, into the memory of those shown before, made
    // as large as the titles shown now: a Show over about the same books lists about as many, and
    // writes them once instead of growing them by copying.
    catalogue::TListedAhead ahead{std::move(spareTitles_), {}};
    const catalogue::TTitleList& shown = Label1->result().list();
    ahead.titles.reserve(shown.text().size(), shown.size());
    catalogue::LoadBooks(*this, catalogue::Books, &ahead);
    spareTitles_ = Label1->setTitles(catalogue::FilterBooks(catalogue::Books, *this, std::move(ahead)));
    tellOutcome();
    // As forms do, the focus goes to the first wrong entry, where the user can mend it at once.
    if (const int row = StringGrid1->cells().markedYearFrom(-1, true); row >= 0)
        StringGrid1->focusCell(row, BookTableModel::YearColumn);
    else if (yearsRejected_)
        Edit1->setFocus(Qt::OtherFocusReason);
}

void TForm1::tellOutcome()
{
    const int listed = Label1->result().rowCount();
    Label1->setAccessibleName(QStringLiteral("Результат: %1").arg(listed));
    // The focus stays where Show was asked: a change of its description is read there.
    const QString shown = listed == 0 ? QStringLiteral("; ничего не найдено")
                                      : QStringLiteral("; найдено книг: %1").arg(listed);
    Button3->setAccessibleDescription(ShowDescription + shown);
    Edit1->setOutcome(shown);
    // A screen reader reads no change of a description: the control that asked is read anew.
    for (QWidget* asked : {static_cast<QWidget*>(Button3), static_cast<QWidget*>(Edit1)})
        ReadFocusedAgain(*asked, *Panel1);
}

int TForm1::RowCount() const
{
    return StringGrid1->RowCount();
}

catalogue::Text TForm1::Cell(int column, int row) const
{
    return StringGrid1->cells().cell(row - 1, column);
}

catalogue::Text TForm1::ReadRow(int row, catalogue::Text& title, catalogue::Text& author,
                                catalogue::Text& publisher) const
{
    return StringGrid1->cells().readRow(row - 1, title, author, publisher);
}

std::string_view TForm1::ReadRowSideBySide(int row, catalogue::Text& title, catalogue::Text& author,
                                           catalogue::Text& publisher,
                                           catalogue::Text::OffThreadCopies& copies) const
{
    return StringGrid1->cells().readRow(row - 1, title, author, publisher, copies);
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
    // Every year message reads alike, so the box says which row it is about and what is there.
    MessageOptions options{
        ++yearMessages_ >= 2,
        QStringLiteral("Строка %1: %2")
            .arg(row)
            .arg(Quoted(StringGrid1->cells().cellText(row - 1, BookTableModel::YearColumn)))};
    // From the second year message of a run on, the user may skip the rest.
    if (options.offerSkip)
        options.detail += QStringLiteral("\nОстальные сообщения о годах можно пропустить: кнопка «%1» "
                                         "(Tab, затем пробел).")
                              .arg(SkipTheRestCaption);
    if (showFrozen(FromUtf8(text), options) == MessageAnswer::SkipTheRest)
        skipYearMessages_ = true;
}

void TForm1::ShowMessage(std::string_view text)
{
    const QString message = FromUtf8(text);
    MessageOptions options;
    if (text == catalogue::YearsLengthMessage || text == catalogue::YearsNumberMessage) {
        Edit1->setMark(message);
        yearsRejected_ = true;
        options.detail =
            QStringLiteral("В поле «%1»: %2").arg(Edit1->accessibleName(), Quoted(ToUtf8(Edit1->text())));
    }
    showFrozen(message, options);
}

MessageAnswer TForm1::showFrozen(const QString& text, const MessageOptions& options)
{
    const Freeze freeze(*this);
    return showMessage_(text, options);
}
