/*
 * Builds two modal boxes on the stack, runs each until the user closes it, and turns the clicked
 * button into the answer enum. The box owns its buttons, so the pointers are compared while the
 * box still exists. The texts are set as plain text, so markup in them is shown literally.
 */
#include "window/MessageBox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

QString ApplicationTitle()
{
    // "bookLIST" gives "Booklist"; an empty name stays empty.
    const QString name = QCoreApplication::applicationName();
    return name.left(1).toUpper() + name.mid(1).toLower();
}

MessageAnswer ShowModalMessage(const QString& text, const MessageOptions& options)
{
    // No parent: the box is centred on the screen and blocks every window of the program.
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    if (!options.detail.isEmpty()) {
        box.setInformativeText(options.detail);
        // A cell's text is shown as typed, never read as markup.
        if (auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            detail->setTextFormat(Qt::PlainText);
    }
    QPushButton* skip =
        options.offerSkip ? box.addButton(SkipTheRestCaption, QMessageBox::ActionRole) : nullptr;
    box.exec();
    // Without the skip button `skip` is null, and the null check keeps a null clicked button from
    // passing for it.
    return skip != nullptr && box.clickedButton() == skip ? MessageAnswer::SkipTheRest : MessageAnswer::Ok;
}

CloseAnswer AskBeforeClosing(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(), text);
    box.setTextFormat(Qt::PlainText);
    QPushButton* close = box.addButton(QStringLiteral("Закрыть"), QMessageBox::DestructiveRole);
    QPushButton* goBack = box.addButton(QStringLiteral("Вернуться"), QMessageBox::RejectRole);
    box.setDefaultButton(goBack);
    // Escape counts as clicking this button, so it answers GoBack.
    box.setEscapeButton(goBack);
    box.exec();
    return box.clickedButton() == close ? CloseAnswer::Close : CloseAnswer::GoBack;
}
