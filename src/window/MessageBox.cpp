#include "MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

QString ApplicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.left(1).toUpper() + name.mid(1).toLower();
}

void ShowModalMessage(const QString& text)
{
    // No parent: the box is centred on the screen and blocks every window of the program.
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
