// The reader on any text, with the options its first byte picks (separator, row ends): no crash, and a table
// written back with proper quoting reads back to the same cells.
#include "services/csv_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

// Quotes a cell only where the reader needs it: a leading quote, the separator or a row end inside.
QString writeCell(const QString &cell, const CsvReader::Options &options)
{
    const bool breaks = options.rowEnd == CsvReader::RowEnd::AnyBreak
        ? cell.contains(u'\r') || cell.contains(u'\n')
        : cell.contains(QStringLiteral("\r\n"));
    if (!cell.startsWith(u'"') && !cell.contains(options.separator) && !breaks) {
        return cell;
    }
    QString quoted = cell;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString writeTable(const QList<QStringList> &rows, const CsvReader::Options &options)
{
    QStringList lines;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row) {
            cells << writeCell(cell, options);
        }
        lines << cells.join(options.separator);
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
    if (size == 0) {
        return 0;
    }
    static constexpr char16_t separators[] = {u',', u';', u'\t'};
    CsvReader::Options options;
    options.separator = separators[data[0] % 3];
    options.rowEnd = data[0] & 0x80 ? CsvReader::RowEnd::AnyBreak : CsvReader::RowEnd::CrLf;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QList<QStringList> rows = CsvReader::parse(text, options);
    for (const QStringList &row : rows) {
        if (row.isEmpty()) {
            std::fprintf(stderr, "a row without cells\n");
            std::abort();
        }
    }
    const QString written = writeTable(rows, options);
    if (CsvReader::parse(written, options) != rows) {
        std::fprintf(stderr, "round trip changed the table:\n%s\n", qPrintable(written));
        std::abort();
    }
    // Detecting the separator reads any text without failing; its answer is one of the three.
    const QChar detected = CsvReader::detectSeparator(text);
    if (detected != u',' && detected != u';' && detected != u'\t') {
        std::abort();
    }
    return 0;
}
