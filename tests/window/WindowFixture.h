#pragma once

#include "catalogue/Books.h"
#include "window/Application.h"
#include "window/CommandButton.h"
#include "window/Unit1.h"
#include "window/YearsField.h"
#include "window/result/ResultList.h"
#include "window/result/ResultModel.h"
#include "window/table/BookTable.h"
#include "window/table/BookTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

inline QString MessageText(std::string_view message)
{
    return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
}

// The messages of a Show, as the window shows them.
inline const QString YearLength = MessageText(catalogue::YearLengthMessage);
inline const QString YearNumber = MessageText(catalogue::YearNumberMessage);
inline const QString YearsLength = MessageText(catalogue::YearsLengthMessage);

// A window test's program: Qt Test's own main, with the program's application object, so that a
// command's failure reaches the window as it does in the program.
#define BOOKLIST_TEST_MAIN(TestObject)                                                                       \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(Application) QTEST_DISABLE_KEYPAD_NAVIGATION)

// A fresh main window, driven with real clicks and key presses; its messages are recorded, not shown.
class WindowFixture : public QObject {
protected:
    std::unique_ptr<TForm1> form;
    QStringList messages;
    QStringList messageDetails; // what each message showed below its text

    void openWindow()
    {
        catalogue::Books.clear();
        messages.clear();
        messageDetails.clear();
        form = std::make_unique<TForm1>();
        form->setMessageHandler([this](const QString& text, const MessageOptions& options) {
            messages.append(text);
            messageDetails.append(options.detail);
            return MessageAnswer::Ok;
        });
        if (auto* application = qobject_cast<Application*>(QCoreApplication::instance()))
            application->setFailureSink(
                [this](const QString& text) { form->ShowMessage(text.toStdString()); });
        form->show();
        // Without a window manager, as under the X clipboard's tests' own display server, a shown
        // window is not made active unless it asks.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void closeWindow()
    {
        if (auto* application = qobject_cast<Application*>(QCoreApplication::instance()))
            application->setFailureSink({});
        form.reset();
    }

    BookTable& table() const { return *form->StringGrid1; }
    BookTableModel& model() const { return form->StringGrid1->cells(); }
    // Whether a cell's editor is open and has the keyboard focus.
    bool editing() const
    {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor != nullptr && editor->parentWidget() == table().viewport();
    }
    QString cell(int column, int dataRow) const
    {
        return table().model()->index(dataRow, column).data().toString();
    }
    // Writes a cell as a finished edit does, for tables too large to type.
    void setCell(int column, int dataRow, const QString& text)
    {
        QVERIFY(model().setData(model().index(dataRow, column), text, Qt::EditRole));
    }
    // Shows as many data rows as `rows` and writes each of their cells, row by row.
    void fill(const QList<QStringList>& rows)
    {
        model().setDataRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < rows.size(); ++row)
            for (int column = 0; column < rows[row].size(); ++column)
                setCell(column, row, rows[row][column]);
    }
    static QClipboard& clipboard() { return *QGuiApplication::clipboard(); }
    QStringList result() const { return form->Label1->result().titles(); }

    void clickCell(int column, int dataRow, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint centre = table().visualRect(table().model()->index(dataRow, column)).center();
        QTest::mouseClick(table().viewport(), Qt::LeftButton, modifiers, centre);
    }
    // Types into whatever has the keyboard focus, as a user does.
    static void typeText(const QString& text)
    {
        for (const QChar c : text) {
            // Qt Test's key clicks take Latin-1 only; other letters arrive as a keyboard layout sends them.
            if (c.unicode() < 0x80)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                    {});
        }
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        // Enter closes an editor through a queued call.
        QCoreApplication::processEvents();
    }
    void fillRow(int dataRow, const QString& title, const QString& year)
    {
        clickCell(0, dataRow);
        typeText(title);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        typeText(year);
        press(Qt::Key_Return);
    }
    // Opens a widget's context menu as the menu key does, clicks the entry `choose` when given, and
    // tells the entries it offered enabled.
    static QStringList chooseFromMenu(QAbstractScrollArea* widget, const QString& choose = {})
    {
        QStringList enabled;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                // An entry reads as its command, a tab and its shortcut.
                const QString command = action->text().section(QLatin1Char('\t'), 0, 0);
                if (!action->isSeparator() && action->isEnabled())
                    enabled.append(command);
                if (command == choose)
                    chosen = action;
            }
            if (chosen != nullptr && chosen->isEnabled())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            else
                menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(widget->viewport(), &event);
        // A window manager gives the window back its focus when the menu closes; offscreen, the test does.
        widget->window()->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(widget->window());
        return enabled;
    }
    // A row's four texts whole, as the cells hold them.
    QStringList rowTexts(int row) const
    {
        QStringList texts;
        for (int column = 0; column < BookTableModel::ColumnCount; ++column)
            texts.append(model().index(row, column).data(Qt::EditRole).toString());
        return texts;
    }
    // Every shown row's four texts.
    QList<QStringList> shownRows() const
    {
        QList<QStringList> rows;
        for (int row = 0; row < model().rowCount(); ++row)
            rows.append({cell(0, row), cell(1, row), cell(2, row), cell(3, row)});
        return rows;
    }
    void show(const QString& years)
    {
        form->Edit1->setText(years);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
    }
};
