#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <string_view>
#include <vector>

// Reads separated text into rows of cells. A cell that starts with a double quote runs to its closing quote
// (separators and line breaks inside are text, and "" is one quote); cells keep their text exactly as written.
namespace CsvReader {

enum class RowEnd {
    CrLf,     // only CR LF ends a row; a lone CR or LF is part of its cell
    AnyBreak, // CR LF, LF or CR ends a row (outside quotes)
};

struct Options
{
    QChar separator = u',';
    RowEnd rowEnd = RowEnd::CrLf;
};

QList<QStringList> parse(const QString &text, const Options &options = {});

// The same reading, handing each row to the sink as soon as it ends (the sink may move it away), so a
// large sheet never has to be held as rows all at once.
void forEachRow(QStringView text, const std::function<void(QStringList &row)> &sink, const Options &options = {});

// One row of UTF-8 text: each cell's bytes, valid until the sink returns.
using Utf8Row = std::vector<std::string_view>;
// The same reading of UTF-8 text, cell for cell, without widening it to UTF-16 first. The bytes are taken as
// they are: whether they are valid UTF-8 is for the caller to know.
void forEachRow(QByteArrayView utf8, const std::function<void(const Utf8Row &row)> &sink, const Options &options = {});

// Text that arrives a piece at a time: next appends the following piece to the buffer it is given (which may
// already hold the start of an unfinished row) and returns false once nothing more follows.
using NextPiece = std::function<bool(QByteArray &buffer)>;
// A text already held whole, handed on as its one piece.
NextPiece wholeText(QByteArray text);
// The longest row a reading in pieces holds before it gives up on the text.
inline constexpr qsizetype kMaxRowBytes = 32LL * 1000 * 1000;
// The same reading of UTF-8 text handed in pieces: only a piece and the row being read are held at once, whatever
// the size of the text. Fails with a Spanish message on a row longer than maxRowBytes.
void forEachRow(const NextPiece &next, const std::function<void(const Utf8Row &row)> &sink, const Options &options = {},
                qsizetype maxRowBytes = kMaxRowBytes);

// The separator of a file whose first row holds the headings: ";" (what spreadsheets write in locales with a
// decimal comma) or a tab when the headings hold enough of them for the expected columns, else ",".
QChar detectSeparator(QStringView text);
QChar detectSeparator(QByteArrayView utf8);

} // namespace CsvReader
