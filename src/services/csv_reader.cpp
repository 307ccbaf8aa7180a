#include "csv_reader.h"

namespace CsvReader {

QList<QStringList> parse(const QString &text)
{
    QList<QStringList> rows;
    if (text.isEmpty()) {
        return rows;
    }
    QStringList row;
    QString cell;
    bool atCellStart = true;
    bool rowJustEnded = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        rowJustEnded = false;
        const QChar c = text[i];
        if (atCellStart && c == u'"') {
            // Quoted cell. A quote left open runs to the end of the text; text after the closing quote is
            // kept as written (malformed, but nothing a respondent typed is lost).
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += text[i];
                ++i;
            }
            atCellStart = false;
            continue;
        }
        if (c == u',') {
            row.append(cell);
            cell.clear();
            atCellStart = true;
            ++i;
        } else if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
            atCellStart = true;
            rowJustEnded = true;
            i += 2;
        } else {
            cell += c;
            atCellStart = false;
            ++i;
        }
    }
    if (!rowJustEnded) {
        row.append(cell);
        rows.append(row);
    }
    return rows;
}

} // namespace CsvReader
