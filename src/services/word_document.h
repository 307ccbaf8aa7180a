#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <variant>

// An editable Word document (.docx) as a list of generic blocks (paragraphs, numbered captions, tables, pictures),
// written as WordprocessingML with Qt's XML stream writer and zipped by minizip. Headings use Word's own heading
// styles, so a table of contents picks them up; tables carry a header row that repeats on every page.
namespace WordDocument {

// Called now and then with the table rows written; false stops the work (ReportCancelled is thrown).
using Progress = std::function<bool(qint64 done)>;

struct Run
{
    QString text; // line breaks and tabs are kept as such
    bool bold = false;
    bool italic = false;
};

enum class Style { Normal, Title, Subtitle, Heading1, Heading2, Note };

struct Paragraph
{
    Style style = Style::Normal;
    QList<Run> runs;
    // Kept on the page of what follows (a line introducing a table).
    bool keepWithNext = false;
};

// A caption numbered by Word's own sequence field ("Tabla 1. …", "Figura 2. …"), so a list of tables or figures
// picks it up. Tables take theirs above, figures below.
struct Caption
{
    enum class Kind { Table, Figure };
    Kind kind = Kind::Table;
    QString text;
};

enum class Align { Left, Center, Right };

struct Cell
{
    QString text; // each line becomes a paragraph of the cell
    int span = 1; // columns of the grid it covers
    Align align = Align::Left;
    bool bold = false;
};

struct Table
{
    // Relative widths of the grid's columns, spread over the width of the text.
    QList<int> widths;
    // The first rows are headings: bold, shaded, repeated at the top of every page the table runs over.
    int headerRows = 1;
    QList<QList<Cell>> rows;
    // Set in 8 points instead of 10, for tables with many columns.
    bool compact = false;
};

struct Picture
{
    QByteArray png;
    QSize pixels;
    // Width on the page; the height follows the picture's proportions.
    double widthCm = 16;
    QString description; // the alternative text
};

using Block = std::variant<Paragraph, Caption, Table, Picture>;

struct Document
{
    QString title;
    QString subject;
    QDateTime created;
    QList<Block> blocks;
};

// A one-run paragraph.
Paragraph paragraph(const QString &text, Style style = Style::Normal);

// The .docx file's bytes. Characters XML cannot hold (control characters, unpaired surrogates, U+FFFE/U+FFFF) are
// left out, and unpaired surrogates become U+FFFD. Fails with a Spanish message.
QByteArray docxBytes(const Document &document, const Progress &progress = {});

// Text as XML 1.0 holds it (see docxBytes); tabs and line breaks stay.
QString xmlSafeText(const QString &text);

} // namespace WordDocument
