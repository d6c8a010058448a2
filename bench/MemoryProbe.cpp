// Prints the resident memory of the window at start-up and its peak after typing in rows and one Show,
// with the bytes of the texts typed in: "startup_bytes peak_bytes typed_bytes".
#include "BookTexts.h"
#include "window/BookTableModel.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status, in bytes.
long long StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::size_t rows = argc > 1 ? std::stoul(argv[1]) : 100'000;
    const std::vector<BookRow> texts = MakeBookRows(rows);
    long long typed = 0;
    for (const BookRow& row : texts)
        for (const std::string& text : row)
            typed += static_cast<long long>(text.size());

    QApplication application(argc, argv);
    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    const long long startup = StatusBytes("VmRSS");

    BookTableModel& table = form.bookTable();
    table.setDataRowCount(static_cast<int>(rows));
    for (std::size_t row = 0; row < rows; ++row)
        for (int column = 0; column < BookTableModel::ColumnCount; ++column)
            table.setData(table.index(static_cast<int>(row), column),
                          QString::fromStdString(texts[row][static_cast<std::size_t>(column)]), Qt::EditRole);
    form.setMessageHandler([](const QString&) {});
    form.Edit1->setText(QStringLiteral("15"));
    form.Button3->click();
    form.repaint();
    std::printf("%lld %lld %lld\n", startup, StatusBytes("VmHWM"), typed);
    return 0;
}
