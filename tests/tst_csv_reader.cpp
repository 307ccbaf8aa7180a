/*
 * Checks that delimited text is split into rows and cells the same way from a QString, from UTF-8
 * bytes and from bytes arriving in pieces, and that time stamp cells become dates or are refused.
 * Fixed tables state the expected rows, while a random round trip writes tables with writeTable
 * and reads them back through the three routes. The helpers turn each route's output into Rows so
 * that it can be compared directly. The time stamp tests compare ISO text, then walk a grid of
 * field values to show that a time once read survives being stored and read again.
 */
#include "core/failure.h"
#include "services/csv_reader.h"
#include "services/response_timestamp.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

using Rows = QList<QStringList>;
using CsvReader::RowEnd;

// Lets Options travel through the QVariant-like columns of the data-driven tests. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(CsvReader::Options)

namespace {

// Quotes a cell only where the reader needs it: a leading quote, the separator, or a row end inside.
QString writeCell(const QString &cell, const CsvReader::Options &options)
{
    // Under CrLf a lone CR or LF is ordinary text and is written bare. A last cell "a" plus CR
    // then gives CR CR LF, where the reader must keep the first CR as text and end the row at the
    // pair after it.
    const bool breaks = options.rowEnd == RowEnd::AnyBreak ? cell.contains(u'\r') || cell.contains(u'\n')
                                                           : cell.contains(u"\r\n"_s);
    // A quote further inside a cell needs no quoting: a"b is written bare, and the reader opens a
    // quoted cell only at a leading quote.
    if (!cell.startsWith(u'"') && !cell.contains(options.separator) && !breaks) {
        return cell;
    }
    QString quoted = cell;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// Rows are joined by CR LF under either option, since AnyBreak reads that pair as one end too. No
// row end follows the last row.
QString writeTable(const Rows &rows, const CsvReader::Options &options)
{
    QStringList lines;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row) {
            cells << writeCell(cell, options);
        }
        lines << cells.join(options.separator);
    }
    // A final row of a single empty cell would vanish behind the last row end.
    if (!rows.isEmpty() && rows.last() == QStringList {QString()}) {
        // For example, the rows "a" and "" would be written as a and CR LF, which reads as one
        // row. Writing "" in quotes makes the second row visible again.
        lines.last() = u"\"\""_s;
    }
    return lines.join(u"\r\n"_s);
}

// The same text read as UTF-8 bytes, its cells turned back into strings to compare.
Rows parseUtf8(const QString &text, const CsvReader::Options &options = {})
{
    Rows rows;
    // The byte array made by toUtf8() is a temporary that lives until this whole call ends, so the
    // view stays valid while the rows are delivered.
    CsvReader::forEachRow(
        QByteArrayView(text.toUtf8()),
        [&rows](const CsvReader::Utf8Row &row) {
            QStringList cells;
            for (const std::string_view cell : row) {
                // Copies the cell into a string of its own before the callback returns, so nothing
                // relies on how long the reader keeps the viewed bytes.
                cells << QString::fromUtf8(cell.data(), qsizetype(cell.size()));
            }
            rows << cells;
        },
        options);
    return rows;
}

// The same UTF-8 text handed to the reader in pieces of the given size, as a download or a large file is read.
Rows parseInPieces(const QString &text, qsizetype pieceSize, const CsvReader::Options &options = {},
                   qsizetype maxRowBytes = CsvReader::kMaxRowBytes)
{
    // Cutting happens on bytes, not on characters, so a two-byte "ñ" can be divided between two
    // pieces.
    const QByteArray bytes = text.toUtf8();
    qsizetype at = 0;
    Rows rows;
    CsvReader::forEachRow(
        [&](QByteArray &buffer) {
            // Appends instead of replacing, so bytes still in the buffer from an unfinished row
            // are kept. Past the end, mid() gives an empty array, which makes empty text harmless
            // here.
            buffer.append(bytes.mid(at, pieceSize));
            at += pieceSize;
            // True asks to be called again. Five bytes in pieces of two move the position to 2, 4
            // and 6, giving true, true, false; the last piece comes together with the false.
            return at < bytes.size();
        },
        [&rows](const CsvReader::Utf8Row &row) {
            QStringList cells;
            for (const std::string_view cell : row) {
                cells << QString::fromUtf8(cell.data(), qsizetype(cell.size()));
            }
            rows << cells;
        },
        options, maxRowBytes);
    return rows;
}

// Every split of the text into pieces reads as the whole text does: a piece may end inside a quoted cell, between
// the quotes of "", between CR and LF, or inside a character.
bool readsTheSameInPieces(const QString &text, const Rows &rows, const CsvReader::Options &options = {})
{
    // Size 1 puts a boundary after every byte, so each kind of split named above occurs wherever
    // the text allows it. The larger sizes bring several bytes at once and move the boundaries
    // around.
    for (const qsizetype size : {1, 2, 3, 5, 8}) {
        const Rows inPieces = parseInPieces(text, size, options);
        if (inPieces != rows) {
            // The caller's QVERIFY would report no more than a false, so the piece size and both
            // tables are printed here.
            qWarning() << "pieces of" << size << "read" << inPieces << "instead of" << rows;
            return false;
        }
    }
    return true;
}

} // namespace

// Reading response sheets: cells, rows and time stamps.
class TestCsvReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("empty text") << QString() << Rows {};
        // A row end with nothing before it still closes a row of one empty cell, whereas empty
        // text has no rows. An empty line between two others counts in the same way.
        QTest::newRow("single CR LF") << u"\r\n"_s << Rows {{u""_s}};
        QTest::newRow("final CR LF adds nothing") << u"a,b\r\nc,d\r\n"_s << Rows {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("no final CR LF") << u"a,b\r\nc,d"_s << Rows {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("empty line in between") << u"a\r\n\r\nb"_s << Rows {{u"a"_s}, {u""_s}, {u"b"_s}};
        // Under the default options only the CR LF pair ends a row.
        QTest::newRow("lone LF and CR are text") << u"a\nb,c\rd\r\ne"_s << Rows {{u"a\nb"_s, u"c\rd"_s}, {u"e"_s}};
        QTest::newRow("quoted comma, quote, row end")
            << u"\"x, y\",\"di \"\"hola\"\"\",\"uno\r\ndos\"\r\nz"_s
            << Rows {{u"x, y"_s, u"di \"hola\""_s, u"uno\r\ndos"_s}, {u"z"_s}};
        QTest::newRow("quote inside unquoted cell") << u"a\"b,c"_s << Rows {{u"a\"b"_s, u"c"_s}};
        QTest::newRow("numbers stay as written") << u"007, 12 ,2.50,1e3,0x1F"_s
                                                 << Rows {{u"007"_s, u" 12 "_s, u"2.50"_s, u"1e3"_s, u"0x1F"_s}};
        QTest::newRow("empty cells") << u",,\r\n"_s << Rows {{u""_s, u""_s, u""_s}};
        // After the closing quote the rest of the cell is taken as plain text and joined on: "ab"
        // followed by cd gives abcd.
        QTest::newRow("text after closing quote") << u"\"ab\"cd,e"_s << Rows {{u"abcd"_s, u"e"_s}};
        // A quote never closed does not fail; it takes in everything up to the end of the text,
        // row ends included.
        QTest::newRow("quote open at the end") << u"a,\"bc\r\nd"_s << Rows {{u"a"_s, u"bc\r\nd"_s}};
        QTest::newRow("lone quote") << u"\""_s << Rows {{u""_s}};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        // The same rows are demanded from the string reader, the byte reader and the piecewise
        // reader, so a change to one that alters a case shows up as a difference.
        QCOMPARE(CsvReader::parse(text), rows);
        QCOMPARE(parseUtf8(text), rows);
        QVERIFY(readsTheSameInPieces(text, rows));
    }

    void parseWithOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CsvReader::Options>("options");
        QTest::addColumn<Rows>("rows");
        const CsvReader::Options anyBreak {u',', RowEnd::AnyBreak};
        const CsvReader::Options semicolon {u';', RowEnd::AnyBreak};
        QTest::newRow("LF ends rows") << u"a,b\nc,d\n"_s << anyBreak << Rows {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("CR ends rows") << u"a,b\rc,d"_s << anyBreak << Rows {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("CR LF is one end") << u"a\r\nb\r\n"_s << anyBreak << Rows {{u"a"_s}, {u"b"_s}};
        // CR followed by LF is one end, but in the opposite order each ends a row of its own,
        // leaving an empty row between a and b.
        QTest::newRow("LF CR is two") << u"a\n\rb"_s << anyBreak << Rows {{u"a"_s}, {u""_s}, {u"b"_s}};
        QTest::newRow("mixed ends") << u"a\nb\r\nc\rd"_s << anyBreak << Rows {{u"a"_s}, {u"b"_s}, {u"c"_s}, {u"d"_s}};
        QTest::newRow("breaks inside quotes stay") << u"\"x\ny\rz\",w\n"_s << anyBreak
                                                   << Rows {{u"x\ny\rz"_s, u"w"_s}};
        QTest::newRow("semicolons") << u"a;\"b;c\";d,e\n1;2"_s << semicolon
                                    << Rows {{u"a"_s, u"b;c"_s, u"d,e"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("tabs") << u"a\tb,c\t\"d\te\""_s << CsvReader::Options {u'\t', RowEnd::AnyBreak}
                              << Rows {{u"a"_s, u"b,c"_s, u"d\te"_s}};
    }

    void parseWithOptions()
    {
        QFETCH(QString, text);
        QFETCH(CsvReader::Options, options);
        QFETCH(Rows, rows);
        QCOMPARE(CsvReader::parse(text, options), rows);
        QCOMPARE(parseUtf8(text, options), rows);
        QVERIFY(readsTheSameInPieces(text, rows, options));
    }

    // A row is held whole until it ends: one past the limit (a quote never closed, say) fails the reading instead
    // of filling memory, and the message points at the likely cause.
    void rowPastTheLimit()
    {
        // The quote before abierta is never closed, so the second row runs to the end of the text:
        // 9 + 200 + 7 = 216 bytes, which is under the limit of 1000 and over that of 100.
        const QString text = u"a,b\r\n\"abierta,"_s + QString(200, u'x') + u"\r\nc,d\r\n"_s;
        // Within the limit the row is delivered as a single cell holding the commas and row ends
        // that followed the quote.
        QCOMPARE(parseInPieces(text, 16, {}, 1000), (Rows {{u"a"_s, u"b"_s}, {u"abierta,"_s + QString(200, u'x')
                                                                                  + u"\r\nc,d\r\n"_s}}));
        try {
            parseInPieces(text, 16, {}, 100);
            QFAIL("a row past the limit was read");
        } catch (const Failure &failure) {
            // The message is in Spanish; the words looked for mean "closing quote".
            QVERIFY2(failure.message().contains(u"comilla de cierre"_s), qPrintable(failure.message()));
        }
    }

    void detectSeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        // The second row has five semicolons and no comma, but the separator is settled by the
        // first row.
        QTest::newRow("commas") << u"Marca,P1,P2,P3,A1,A2\r\n1;2;3;4;5;6"_s << QChar(u',');
        QTest::newRow("semicolons") << u"Marca;P1;P2;P3;A1;A2"_s << QChar(u';');
        // The headings hold five semicolons and also five commas, so splitting at commas would
        // give six cells as well. Semicolons must win this tie.
        QTest::newRow("semicolons, headings with commas")
            << u"Marca temporal;¿Es factible, a su juicio?;¿Y viable, en su caso?;¿Calidad, en fin?;Uno, dos;Tres, cuatro"_s
            << QChar(u';');
        // The four semicolons stand inside quotes and belong to one heading; the five commas
        // outside are what separates the cells.
        QTest::newRow("commas, quoted heading with semicolons")
            << u"Marca,\"a;b;c;d;e\",P2,P3,A1,A2"_s << QChar(u',');
        QTest::newRow("tabs") << u"Marca\tP1\tP2\tP3\tA1\tA2"_s << QChar(u'\t');
        // The first row ends at a lone LF here, although the default options for parsing would
        // take that LF as text.
        QTest::newRow("only the first row counts") << u"Marca,P1,P2,P3,A1\n;;;;;;;;"_s << QChar(u',');
        // One semicolon is too little evidence, and the answer falls back to the comma.
        QTest::newRow("too few of any") << u"a;b"_s << QChar(u',');
    }

    void detectSeparator()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QCOMPARE(CsvReader::detectSeparator(text), separator);
        QCOMPARE(CsvReader::detectSeparator(QByteArrayView(text.toUtf8())), separator);
    }

    // Any table written with quoting where the reader needs it reads back the same, for every separator and
    // either kind of row end.
    void roundTrip_data()
    {
        QTest::addColumn<CsvReader::Options>("options");
        QTest::newRow("comma, CR LF") << CsvReader::Options {u',', RowEnd::CrLf};
        QTest::newRow("comma, any break") << CsvReader::Options {u',', RowEnd::AnyBreak};
        QTest::newRow("semicolon, CR LF") << CsvReader::Options {u';', RowEnd::CrLf};
        QTest::newRow("semicolon, any break") << CsvReader::Options {u';', RowEnd::AnyBreak};
        QTest::newRow("tab, any break") << CsvReader::Options {u'\t', RowEnd::AnyBreak};
    }

    void roundTrip()
    {
        QFETCH(CsvReader::Options, options);
        // Holds the characters with a meaning to the reader, along with a plain letter, a blank
        // and "ñ", whose two bytes can be split between pieces.
        const QList<QChar> alphabet {u'a', u'ñ', u' ', u',', u';', u'\t', u'"', u'\r', u'\n'};
        // The fixed seed produces the same 2000 tables on each run, so a failure can be
        // reproduced.
        QRandomGenerator random(20240101);
        for (int table = 0; table < 2000; ++table) {
            Rows rows;
            // The upper bound of bounded() is excluded: tables have 1 to 4 rows of 1 to 4 cells,
            // and cells have 0 to 4 characters. Such short cells make empty ones and runs of
            // special characters frequent.
            const int rowCount = random.bounded(1, 5);
            for (int r = 0; r < rowCount; ++r) {
                QStringList row;
                const int cellCount = random.bounded(1, 5);
                for (int c = 0; c < cellCount; ++c) {
                    QString cell;
                    const int length = random.bounded(0, 5);
                    for (int i = 0; i < length; ++i) {
                        cell += alphabet[random.bounded(int(alphabet.size()))];
                    }
                    row << cell;
                }
                rows << row;
            }
            const QString written = writeTable(rows, options);
            QCOMPARE(CsvReader::parse(written, options), rows);
            QCOMPARE(parseUtf8(written, options), rows);
            // Pieces of 1 to 5 bytes, drawn anew for each table.
            QCOMPARE(parseInPieces(written, random.bounded(1, 6), options), rows);
        }
    }

    void timestamps_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("file"); // read with the rules for files
        QTest::addColumn<QString>("iso"); // empty: unreadable
        QTest::newRow("sheet form") << u"31/12/2024 23:59:59"_s << false << u"2024-12-31T23:59:59.000"_s;
        QTest::newRow("unpadded") << u"5/3/2024 9:05:07"_s << false << u"2024-03-05T09:05:07.000"_s;
        // Fields beyond their range carry into the next one and are not refused: 32 January is 1
        // February. In the next row second 60 carries through minute, hour and day into March, as
        // 2023 has no 29 February.
        QTest::newRow("day 32 carries") << u"32/01/2024 00:00:00"_s << false << u"2024-02-01T00:00:00.000"_s;
        QTest::newRow("second 60 carries") << u"28/02/2023 23:59:60"_s << false << u"2023-03-01T00:00:00.000"_s;
        QTest::newRow("month 13 carries") << u"01/13/2024 10:00:00"_s << false << u"2025-01-01T10:00:00.000"_s;
        QTest::newRow("text after seconds") << u"05/03/2024 09:05:07 GMT-5"_s << false << u"2024-03-05T09:05:07.000"_s;
        QTest::newRow("ISO local") << u"2024-12-31T23:59:59"_s << false << u"2024-12-31T23:59:59.000"_s;
        // The Z has to survive into the result. The row above has the same clock time without a
        // zone and stays a local time.
        QTest::newRow("ISO with zone is UTC") << u"2024-12-31T23:59:59Z"_s << false << u"2024-12-31T23:59:59.000Z"_s;
        QTest::newRow("no seconds") << u"05/03/2024 09:05"_s << false << QString();
        QTest::newRow("words") << u"ayer"_s << false << QString();
        QTest::newRow("blank") << u""_s << false << QString();
        QTest::newRow("dash separators") << u"05-03-2024 09:05:07"_s << false << QString();
        QTest::newRow("absurd digits") << u"99999999999/1/2024 0:0:0"_s << false << QString();
        QTest::newRow("first year") << u"1/1/1 0:0:0"_s << false << u"0001-01-01T00:00:00.000"_s;
        QTest::newRow("last year") << u"31/12/9999 23:59:59"_s << false << u"9999-12-31T23:59:59.000"_s;
        QTest::newRow("nine-digit year") << u"1/00/777763975 0:0:00"_s << false << QString();
        QTest::newRow("year 10000") << u"1/1/10000 0:0:0"_s << false << QString();
        // The year limit applies to the result, not to the fields as written: 9999 is allowed, but
        // the carried second would lead into year 10000. The next row does the same at the lower
        // end, where day 0 of year 1 falls before it.
        QTest::newRow("second carries past 9999") << u"31/12/9999 23:59:60"_s << false << QString();
        QTest::newRow("day carries before year 1") << u"0/1/1 0:0:0"_s << false << QString();
        QTest::newRow("ISO six-digit year") << u"+012345-01-01T00:00:00"_s << false << QString();
        QTest::newRow("file: sheet form") << u"31/12/2024 23:59:59"_s << true << u"2024-12-31T23:59:59.000"_s;
        // The rules for files accept a time without seconds, which the default rules refuse above.
        QTest::newRow("file: no seconds") << u"1/01/2024 0:00"_s << true << u"2024-01-01T00:00:00.000"_s;
        QTest::newRow("file: no seconds, afternoon") << u"05/03/2024 17:45"_s << true << u"2024-03-05T17:45:00.000"_s;
        QTest::newRow("file: colon without seconds") << u"05/03/2024 17:45:"_s << true << QString();
        // Files must give the year in four digits, so 24 is refused and not taken for the year 24.
        // The default rules do accept short years, as 1/1/1 shows.
        QTest::newRow("file: two-digit year") << u"1/01/24 0:00"_s << true << QString();
        QTest::newRow("file: two-digit year, seconds") << u"1/01/24 0:00:00"_s << true << QString();
        QTest::newRow("file: five-digit year") << u"1/01/02024 0:00"_s << true << QString();
        // Text after the time is refused in files, since dropping "p. m." would turn 14:30 into
        // 02:30. The default rules ignore such text after the seconds.
        QTest::newRow("file: p. m.") << u"5/03/2024 2:30 p. m."_s << true << QString();
        QTest::newRow("file: AM") << u"5/03/2024 2:30:00 AM"_s << true << QString();
        QTest::newRow("file: ISO") << u"2024-03-05 17:45:00"_s << true << u"2024-03-05T17:45:00.000"_s;
        QTest::newRow("file: date alone") << u"05/03/2024"_s << true << QString();
    }

    void timestamps()
    {
        QFETCH(QString, cell);
        QFETCH(bool, file);
        QFETCH(QString, iso);
        const std::optional<DateTime> read =
            readResponseTimestamp(cell, file ? ResponseTimestampRules::forFiles() : ResponseTimestampRules {});
        // An empty expectation means that the cell must give no value at all, not some substitute
        // time.
        if (iso.isEmpty()) {
            QVERIFY(!read.has_value());
        } else {
            QVERIFY(read.has_value());
            QCOMPARE(read->toIsoString(), iso);
            // Reading the expected text back must give the same value, so the ISO form loses
            // nothing on the way.
            QCOMPARE(DateTime::parseIso(iso), read);
        }
    }

    // Every time the readers give must read back from its stored form, or a stored survey could never be
    // listed again. Walks the fields around every carry and range limit.
    void readTimesReadBack()
    {
        // The values lie on both sides of each limit: 0 and 1, 9999 and 10000, month 12 and 13,
        // day 31 and 32. The grid has 11 * 5 * 6 * 6 = 1980 cells.
        const QList<qint64> years {0, 1, 2, 1969, 9998, 9999, 10000, 99999, 999999, 1000000, 777763975};
        const QList<qint64> months {0, 1, 12, 13, 25};
        const QList<qint64> days {0, 1, 28, 31, 32, 400};
        // Everything below the day goes into the seconds field: 86399 is the last second of a day,
        // 86400 carries one day, and 999999999 carries more than 31 years.
        const QList<qint64> seconds {0, 59, 60, 86399, 86400, 999999999};
        int readable = 0;
        int unreadable = 0;
        for (qint64 y : years) {
            for (qint64 m : months) {
                for (qint64 d : days) {
                    for (qint64 s : seconds) {
                        const QString cell = u"%1/%2/%3 0:0:%4"_s.arg(d).arg(m).arg(y).arg(s);
                        const std::optional<DateTime> read = readResponseTimestamp(cell);
                        if (!read) {
                            ++unreadable;
                            continue;
                        }
                        ++readable;
                        // Checked after carrying, so year 9998 with 999999999 seconds must have
                        // been refused and cannot get this far.
                        QVERIFY2(read->date().year() >= 1 && read->date().year() <= 9999, qPrintable(cell));
                        QVERIFY2(DateTime::parseIso(read->toIsoString()) == read, qPrintable(cell));

                        // Offsets move a time across the year limits: 23:59:59 on 31 December 9999
                        // at -14:00 already lies in year 10000 in UTC.
                        for (const QString &zone : {u""_s, u"Z"_s, u"+14:00"_s, u"-14:00"_s}) {
                            // Years from 10000 on are written with a plus sign and at least six
                            // digits, smaller ones with four: 10000 gives +010000 and 1 gives
                            // 0001.
                            const QString iso = u"%1%2-%3-%4T23:59:59.999999%5"_s.arg(y < 10000 ? u""_s : u"+"_s)
                                                    .arg(y, y < 10000 ? 4 : 6, 10, QLatin1Char('0'))
                                                    .arg(m, 2, 10, QLatin1Char('0'))
                                                    .arg(qMin(d, 99LL), 2, 10, QLatin1Char('0'))
                                                    .arg(zone);
                            // Many of these texts are not valid times, and being refused is fine.
                            // What counts is that one that is accepted comes back equal from its
                            // own ISO form, microseconds included.
                            if (const std::optional<DateTime> parsed = DateTime::parseIso(iso)) {
                                QVERIFY2(DateTime::parseIso(parsed->toIsoString()) == parsed, qPrintable(iso));
                            }
                        }
                    }
                }
            }
        }
        // Guards the walk itself: if nearly all cells were refused, or nearly all accepted, the
        // checks inside the loops would prove little.
        QVERIFY(readable > 100);
        QVERIFY(unreadable > 100);
    }
};

// Nothing here needs a window, so the main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
