#include "csv_reader.h"

namespace CsvReader {

void forEachRow(QStringView text, const std::function<void(QStringList &row)> &sink)
{
    if (text.isEmpty()) {
        return;
    }
    QStringList row;
    QString cell;
    bool atCellStart = true;
    bool rowJustEnded = false;
    const QChar *data = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Plain runs of characters are copied whole; only quotes, commas and CR LF are looked at one by one.
    while (i < n) {
        rowJustEnded = false;
        if (atCellStart && data[i] == u'"') {
            // Quoted cell. A quote left open runs to the end of the text; text after the closing quote is
            // kept as written (malformed, but nothing a respondent typed is lost).
            ++i;
            while (i < n) {
                const qsizetype quote = text.indexOf(u'"', i);
                if (quote < 0) {
                    cell.append(data + i, n - i);
                    i = n;
                    break;
                }
                cell.append(data + i, quote - i);
                if (quote + 1 < n && data[quote + 1] == u'"') {
                    cell += u'"';
                    i = quote + 2;
                    continue;
                }
                i = quote + 1;
                break;
            }
            atCellStart = false;
            continue;
        }
        qsizetype end = i;
        while (end < n && data[end] != u',' && !(data[end] == u'\r' && end + 1 < n && data[end + 1] == u'\n')) {
            ++end;
        }
        if (end > i) {
            cell.append(data + i, end - i);
            atCellStart = false;
            i = end;
            continue;
        }
        if (data[i] == u',') {
            row.append(std::move(cell));
            cell = QString();
            atCellStart = true;
            ++i;
        } else { // CR LF
            row.append(std::move(cell));
            cell = QString();
            sink(row);
            row.clear();
            atCellStart = true;
            rowJustEnded = true;
            i += 2;
        }
    }
    if (!rowJustEnded) {
        row.append(std::move(cell));
        sink(row);
    }
}

QList<QStringList> parse(const QString &text)
{
    QList<QStringList> rows;
    forEachRow(text, [&rows](QStringList &row) { rows.append(std::move(row)); });
    return rows;
}

} // namespace CsvReader
