// The sheet reader on any text: no crash, and a table written back with proper quoting reads back to the
// same cells.
#include "services/csv_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

// Quotes a cell only where the reader needs it: a leading quote, a comma or a CR LF inside.
QString writeCell(const QString &cell)
{
    if (!cell.startsWith(u'"') && !cell.contains(u',') && !cell.contains(QStringLiteral("\r\n"))) {
        return cell;
    }
    QString quoted = cell;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString writeTable(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row) {
            cells << writeCell(cell);
        }
        lines << cells.join(u',');
    }
    // The one ambiguity: a final row of a single empty cell would vanish behind the last CR LF.
    if (!rows.isEmpty() && rows.last() == QStringList {QString()}) {
        lines.last() = QStringLiteral("\"\"");
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QStringList> rows = CsvReader::parse(text);
    for (const QStringList &row : rows) {
        if (row.isEmpty()) {
            std::fprintf(stderr, "a row without cells\n");
            std::abort();
        }
    }
    const QString written = writeTable(rows);
    if (CsvReader::parse(written) != rows) {
        std::fprintf(stderr, "round trip changed the table:\n%s\n", qPrintable(written));
        std::abort();
    }
    return 0;
}
