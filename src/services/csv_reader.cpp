#include "csv_reader.h"

namespace CsvReader {

void forEachRow(QStringView text, const std::function<void(QStringList &row)> &sink, const Options &options)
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
    const QChar separator = options.separator;
    const bool anyBreak = options.rowEnd == RowEnd::AnyBreak;
    // The length of the row end that starts at this position, 0 when none does.
    const auto rowEndAt = [data, n, anyBreak](qsizetype at) -> int {
        if (data[at] == u'\r') {
            if (at + 1 < n && data[at + 1] == u'\n') {
                return 2;
            }
            return anyBreak ? 1 : 0;
        }
        return anyBreak && data[at] == u'\n' ? 1 : 0;
    };
    qsizetype i = 0;
    // Plain runs of characters are copied whole; only quotes, separators and row ends are looked at one by one.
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
        while (end < n && data[end] != separator && rowEndAt(end) == 0) {
            ++end;
        }
        if (end > i) {
            cell.append(data + i, end - i);
            atCellStart = false;
            i = end;
            continue;
        }
        if (data[i] == separator) {
            row.append(std::move(cell));
            cell = QString();
            atCellStart = true;
            ++i;
        } else {
            row.append(std::move(cell));
            cell = QString();
            sink(row);
            row.clear();
            atCellStart = true;
            rowJustEnded = true;
            i += rowEndAt(i);
        }
    }
    if (!rowJustEnded) {
        row.append(std::move(cell));
        sink(row);
    }
}

QList<QStringList> parse(const QString &text, const Options &options)
{
    QList<QStringList> rows;
    forEachRow(text, [&rows](QStringList &row) { rows.append(std::move(row)); }, options);
    return rows;
}

QChar detectSeparator(QStringView text)
{
    // Five columns are expected, so four separators; a heading may hold commas of its own (a question
    // "¿Lo recomendaría, y por qué?"), which ";" and tab files do not quote.
    constexpr int kExpectedSeparators = 4;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'\r' || c == u'\n')) {
            break;
        } else if (!quoted && c == u';') {
            ++semicolons;
        } else if (!quoted && c == u'\t') {
            ++tabs;
        }
    }
    if (semicolons >= kExpectedSeparators && semicolons >= tabs) {
        return u';';
    }
    if (tabs >= kExpectedSeparators) {
        return u'\t';
    }
    return u',';
}

} // namespace CsvReader
