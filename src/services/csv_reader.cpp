#include "csv_reader.h"

#include <cstring>
#include <string>

namespace CsvReader {

namespace {

// The row being read from text of one character type: the cells so far and the one being filled.
struct QStringRow
{
    QStringList cells;
    QString cell;

    void append(const QChar *from, qsizetype count) { cell.append(from, count); }
    void appendQuote() { cell += u'"'; }
    void endCell()
    {
        cells.append(std::move(cell));
        cell = QString();
    }
    void endRow(const std::function<void(QStringList &)> &sink)
    {
        sink(cells);
        cells.clear();
    }
};

// For UTF-8 bytes: the cells' buffers are kept from row to row, so reading a row allocates nothing once the
// first rows have sized them.
struct Utf8RowBuffers
{
    std::vector<std::string> buffers;
    Utf8Row cells;
    size_t filled = 0;

    std::string &current()
    {
        if (filled == buffers.size()) {
            buffers.emplace_back();
        }
        return buffers[filled];
    }
    void append(const char *from, qsizetype count) { current().append(from, size_t(count)); }
    void appendQuote() { current() += '"'; }
    void endCell()
    {
        current();
        ++filled;
    }
    void endRow(const std::function<void(const Utf8Row &)> &sink)
    {
        cells.clear();
        for (size_t i = 0; i < filled; ++i) {
            cells.emplace_back(buffers[i]);
        }
        sink(cells);
        for (size_t i = 0; i < filled; ++i) {
            buffers[i].clear();
        }
        filled = 0;
    }
};

char16_t unit(QChar c)
{
    return c.unicode();
}

char16_t unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

// The first double quote at or after from, or n when there is none.
qsizetype findQuote(const QChar *data, qsizetype from, qsizetype n)
{
    const qsizetype found = QStringView(data + from, n - from).indexOf(u'"');
    return found < 0 ? n : from + found;
}

qsizetype findQuote(const char *data, qsizetype from, qsizetype n)
{
    const void *found = std::memchr(data + from, '"', size_t(n - from));
    return found == nullptr ? n : static_cast<const char *>(found) - data;
}

// The one reading of both kinds of text: the separator and every character it looks at are ASCII, which UTF-8
// never uses inside a longer character.
template <typename Char, typename Row, typename Sink>
void readRows(const Char *data, qsizetype n, Row &row, const Sink &sink, const Options &options)
{
    if (n == 0) {
        return;
    }
    bool atCellStart = true;
    bool rowJustEnded = false;
    const char16_t separator = options.separator.unicode();
    const bool anyBreak = options.rowEnd == RowEnd::AnyBreak;
    // The length of the row end that starts at this position, 0 when none does.
    const auto rowEndAt = [data, n, anyBreak](qsizetype at) -> int {
        if (unit(data[at]) == u'\r') {
            if (at + 1 < n && unit(data[at + 1]) == u'\n') {
                return 2;
            }
            return anyBreak ? 1 : 0;
        }
        return anyBreak && unit(data[at]) == u'\n' ? 1 : 0;
    };
    qsizetype i = 0;
    // Plain runs of characters are copied whole; only quotes, separators and row ends are looked at one by one.
    while (i < n) {
        rowJustEnded = false;
        if (atCellStart && unit(data[i]) == u'"') {
            // Quoted cell. A quote left open runs to the end of the text; text after the closing quote is
            // kept as written (malformed, but nothing a respondent typed is lost).
            ++i;
            while (i < n) {
                const qsizetype quote = findQuote(data, i, n);
                if (quote == n) {
                    row.append(data + i, n - i);
                    i = n;
                    break;
                }
                row.append(data + i, quote - i);
                if (quote + 1 < n && unit(data[quote + 1]) == u'"') {
                    row.appendQuote();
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
        while (end < n && unit(data[end]) != separator && rowEndAt(end) == 0) {
            ++end;
        }
        if (end > i) {
            row.append(data + i, end - i);
            atCellStart = false;
            i = end;
            continue;
        }
        row.endCell();
        atCellStart = true;
        if (unit(data[i]) == separator) {
            ++i;
        } else {
            row.endRow(sink);
            rowJustEnded = true;
            i += rowEndAt(i);
        }
    }
    if (!rowJustEnded) {
        row.endCell();
        row.endRow(sink);
    }
}

template <typename Char>
QChar detect(const Char *data, qsizetype n)
{
    // Five columns are expected, so four separators; a heading may hold commas of its own (a question
    // "¿Lo recomendaría, y por qué?"), which ";" and tab files do not quote.
    constexpr int kExpectedSeparators = 4;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = unit(data[i]);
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

} // namespace

void forEachRow(QStringView text, const std::function<void(QStringList &row)> &sink, const Options &options)
{
    QStringRow row;
    readRows(text.data(), text.size(), row, sink, options);
}

void forEachRow(QByteArrayView utf8, const std::function<void(const Utf8Row &row)> &sink, const Options &options)
{
    Utf8RowBuffers row;
    readRows(utf8.data(), utf8.size(), row, sink, options);
}

QList<QStringList> parse(const QString &text, const Options &options)
{
    QList<QStringList> rows;
    forEachRow(QStringView(text), [&rows](QStringList &row) { rows.append(std::move(row)); }, options);
    return rows;
}

QChar detectSeparator(QStringView text)
{
    return detect(text.data(), text.size());
}

QChar detectSeparator(QByteArrayView utf8)
{
    return detect(utf8.data(), utf8.size());
}

} // namespace CsvReader
