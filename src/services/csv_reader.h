#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Reads comma-separated text into rows of cells, the way published response sheets write it:
// a row ends only at CR LF (a lone CR or LF is part of the cell), a cell that starts with a double quote
// runs to its closing quote, and "" inside it is one quote. Cells keep their text exactly as written.
namespace CsvReader {
QList<QStringList> parse(const QString &text);

// The same reading, handing each row to the sink as soon as it ends (the sink may move it away), so a
// large sheet never has to be held as rows all at once.
void forEachRow(QStringView text, const std::function<void(QStringList &row)> &sink);
}
