#include "csv_reader.h"

#include "core/failure.h"

#include <cstring>
#include <memory>
#include <utility>
#include <string>

using namespace Qt::StringLiterals;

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
    void discard()
    {
        cells.clear();
        cell.clear();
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
        discard();
    }
    void discard()
    {
        for (size_t i = 0; i < filled && i < buffers.size(); ++i) {
            buffers[i].clear();
        }
        if (filled < buffers.size()) {
            buffers[filled].clear();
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
// never uses inside a longer character. When more text follows (last is false), the row the text leaves unfinished
// is not handed on: the position returned is where it starts, to be read again with what follows. Otherwise the
// whole text is read and its length returned.
template <typename Char, typename Row, typename Sink>
qsizetype readRows(const Char *data, qsizetype n, Row &row, const Sink &sink, const Options &options, bool last = true)
{
    if (n == 0) {
        return 0;
    }
    bool atCellStart = true;
    bool rowJustEnded = false;
    qsizetype rowStart = 0;
    const auto unfinished = [&row, &rowStart] {
        row.discard();
        return rowStart;
    };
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
                // Without what follows, an open quote may close later, and a quote at the end may be the first of "".
                if (!last && quote >= n - 1) {
                    return unfinished();
                }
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
        // A cell that reaches the end may go on, and a CR there may be the first half of a CR LF.
        if (!last && (end == n || (end == n - 1 && unit(data[end]) == u'\r'))) {
            return unfinished();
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
            rowStart = i;
        }
    }
    if (!last) {
        return rowJustEnded ? n : unfinished();
    }
    if (!rowJustEnded) {
        row.endCell();
        row.endRow(sink);
    }
    return n;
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

NextPiece wholeText(QByteArray text)
{
    auto held = std::make_shared<QByteArray>(std::move(text));
    return [held](QByteArray &buffer) {
        if (buffer.isEmpty()) {
            buffer.swap(*held);
        } else {
            buffer.append(*held);
        }
        *held = QByteArray();
        return false;
    };
}

void forEachRow(const NextPiece &next, const std::function<void(const Utf8Row &row)> &sink, const Options &options,
                qsizetype maxRowBytes)
{
    Utf8RowBuffers row;
    QByteArray pending;
    bool more = true;
    while (more) {
        more = next(pending);
        const qsizetype read = readRows(pending.constData(), pending.size(), row, sink, options, !more);
        // Only the unfinished row is kept, moved to the front for the next piece to follow it.
        pending.remove(0, read);
        if (pending.size() > maxRowBytes) {
            throw Failure(u"Una fila del CSV es demasiado larga (más de %1 MB); puede que a una celda le falte la "
                          u"comilla de cierre"_s.arg(maxRowBytes / (1000 * 1000)));
        }
    }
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
