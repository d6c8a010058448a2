#include "window/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

QString ApplicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.left(1).toUpper() + name.mid(1).toLower();
}

MessageAnswer ShowModalMessage(const QString& text, bool offerSkip)
{
    // No parent: the box is centred on the screen and blocks every window of the program.
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    QPushButton* skip = offerSkip ? box.addButton(SkipTheRestCaption, QMessageBox::ActionRole) : nullptr;
    box.exec();
    return skip != nullptr && box.clickedButton() == skip ? MessageAnswer::SkipTheRest : MessageAnswer::Ok;
}
