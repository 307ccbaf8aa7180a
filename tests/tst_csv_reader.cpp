#include "services/csv_reader.h"
#include "services/response_timestamp.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Rows = QList<QStringList>;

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
        QTest::newRow("single CR LF") << u"\r\n"_s << Rows {{u""_s}};
        QTest::newRow("final CR LF adds nothing") << u"a,b\r\nc,d\r\n"_s << Rows {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("no final CR LF") << u"a,b\r\nc,d"_s << Rows {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("empty line in between") << u"a\r\n\r\nb"_s << Rows {{u"a"_s}, {u""_s}, {u"b"_s}};
        QTest::newRow("lone LF and CR are text") << u"a\nb,c\rd\r\ne"_s << Rows {{u"a\nb"_s, u"c\rd"_s}, {u"e"_s}};
        QTest::newRow("quoted comma, quote, row end")
            << u"\"x, y\",\"di \"\"hola\"\"\",\"uno\r\ndos\"\r\nz"_s
            << Rows {{u"x, y"_s, u"di \"hola\""_s, u"uno\r\ndos"_s}, {u"z"_s}};
        QTest::newRow("quote inside unquoted cell") << u"a\"b,c"_s << Rows {{u"a\"b"_s, u"c"_s}};
        QTest::newRow("numbers stay as written") << u"007, 12 ,2.50,1e3,0x1F"_s
                                                 << Rows {{u"007"_s, u" 12 "_s, u"2.50"_s, u"1e3"_s, u"0x1F"_s}};
        QTest::newRow("empty cells") << u",,\r\n"_s << Rows {{u""_s, u""_s, u""_s}};
        QTest::newRow("text after closing quote") << u"\"ab\"cd,e"_s << Rows {{u"abcd"_s, u"e"_s}};
        QTest::newRow("quote open at the end") << u"a,\"bc\r\nd"_s << Rows {{u"a"_s, u"bc\r\nd"_s}};
        QTest::newRow("lone quote") << u"\""_s << Rows {{u""_s}};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        QCOMPARE(CsvReader::parse(text), rows);
    }

    void timestamps_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("iso"); // empty: unreadable
        QTest::newRow("sheet form") << u"31/12/2024 23:59:59"_s << u"2024-12-31T23:59:59.000"_s;
        QTest::newRow("unpadded") << u"5/3/2024 9:05:07"_s << u"2024-03-05T09:05:07.000"_s;
        QTest::newRow("day 32 carries") << u"32/01/2024 00:00:00"_s << u"2024-02-01T00:00:00.000"_s;
        QTest::newRow("second 60 carries") << u"28/02/2023 23:59:60"_s << u"2023-03-01T00:00:00.000"_s;
        QTest::newRow("month 13 carries") << u"01/13/2024 10:00:00"_s << u"2025-01-01T10:00:00.000"_s;
        QTest::newRow("text after seconds") << u"05/03/2024 09:05:07 GMT-5"_s << u"2024-03-05T09:05:07.000"_s;
        QTest::newRow("ISO local") << u"2024-12-31T23:59:59"_s << u"2024-12-31T23:59:59.000"_s;
        QTest::newRow("ISO with zone is UTC") << u"2024-12-31T23:59:59Z"_s << u"2024-12-31T23:59:59.000Z"_s;
        QTest::newRow("no seconds") << u"05/03/2024 09:05"_s << QString();
        QTest::newRow("words") << u"ayer"_s << QString();
        QTest::newRow("blank") << u""_s << QString();
        QTest::newRow("dash separators") << u"05-03-2024 09:05:07"_s << QString();
        QTest::newRow("absurd digits") << u"99999999999/1/2024 0:0:0"_s << QString();
        QTest::newRow("first year") << u"1/1/1 0:0:0"_s << u"0001-01-01T00:00:00.000"_s;
        QTest::newRow("last year") << u"31/12/9999 23:59:59"_s << u"9999-12-31T23:59:59.000"_s;
        QTest::newRow("nine-digit year") << u"1/00/777763975 0:0:00"_s << QString();
        QTest::newRow("year 10000") << u"1/1/10000 0:0:0"_s << QString();
        QTest::newRow("second carries past 9999") << u"31/12/9999 23:59:60"_s << QString();
        QTest::newRow("day carries before year 1") << u"0/1/1 0:0:0"_s << QString();
        QTest::newRow("ISO six-digit year") << u"+012345-01-01T00:00:00"_s << QString();
    }

    void timestamps()
    {
        QFETCH(QString, cell);
        QFETCH(QString, iso);
        const std::optional<DateTime> read = readResponseTimestamp(cell);
        if (iso.isEmpty()) {
            QVERIFY(!read.has_value());
        } else {
            QVERIFY(read.has_value());
            QCOMPARE(read->toIsoString(), iso);
            QCOMPARE(DateTime::parseIso(iso), read);
        }
    }

    // Every time the readers give must read back from its stored form, or a stored survey could never be
    // listed again. Walks the fields around every carry and range limit.
    void readTimesReadBack()
    {
        const QList<qint64> years {0, 1, 2, 1969, 9998, 9999, 10000, 99999, 999999, 1000000, 777763975};
        const QList<qint64> months {0, 1, 12, 13, 25};
        const QList<qint64> days {0, 1, 28, 31, 32, 400};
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
                        QVERIFY2(read->date().year() >= 1 && read->date().year() <= 9999, qPrintable(cell));
                        QVERIFY2(DateTime::parseIso(read->toIsoString()) == read, qPrintable(cell));

                        for (const QString &zone : {u""_s, u"Z"_s, u"+14:00"_s, u"-14:00"_s}) {
                            const QString iso = u"%1%2-%3-%4T23:59:59.999999%5"_s.arg(y < 10000 ? u""_s : u"+"_s)
                                                    .arg(y, y < 10000 ? 4 : 6, 10, QLatin1Char('0'))
                                                    .arg(m, 2, 10, QLatin1Char('0'))
                                                    .arg(qMin(d, 99LL), 2, 10, QLatin1Char('0'))
                                                    .arg(zone);
                            if (const std::optional<DateTime> parsed = DateTime::parseIso(iso)) {
                                QVERIFY2(DateTime::parseIso(parsed->toIsoString()) == parsed, qPrintable(iso));
                            }
                        }
                    }
                }
            }
        }
        QVERIFY(readable > 100);
        QVERIFY(unreadable > 100);
    }
};

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
