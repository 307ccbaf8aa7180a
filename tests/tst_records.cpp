/*
 * Checks the plain data records and the texts they are stored as: projects and surveys turned into
 * maps and back, date-times written to and read from ISO text, control characters made visible,
 * and generated identifiers. Most checks are round trips, where a value is written, read again and
 * compared with the original, so a loss on either side shows up. The others feed in damaged maps
 * or bad texts and expect a refusal. No state is shared between the tests.
 */
#include "core/date_time.h"
#include "core/failure.h"
#include "core/project.h"
#include "core/survey.h"
#include "core/ulid.h"
#include "core/visible_text.h"
#include "support/failures.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Every call makes a new id, so two results differ; a test that compares has to keep one. The name
// ends in a blank on purpose of the round trip: trimming it while writing or reading would break
// the equality.
Project sampleProject()
{
    Project p;
    p.id = Ulid::generate();
    // The second argument is the microseconds since midnight: 10:23:45 is 37,425 seconds, which
    // gives 37,425,123,456 with the fraction. The LL suffix is needed because this exceeds 32
    // bits.
    p.createdAt = DateTime(QDate(2024, 3, 15), ((10 * 60 + 23) * 60 + 45) * 1000000LL + 123456);
    p.name = u"Curso de Álgebra "_s;
    p.csvUrl = u"https://example.org/pub?output=csv"_s;
    p.factibilityQuestion = u"¿Factible?"_s;
    p.viabilityQuestion = u"¿Viable?"_s;
    p.qualityQuestion = u"¿Calidad?"_s;
    p.openQuestion1 = u"¿Qué vale?"_s;
    p.openQuestion2 = u"¿Qué mejorar?"_s;
    return p;
}

} // namespace

// Records, their map forms, date-time texts and identifiers.
class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void projectRoundTrip()
    {
        const Project p = sampleProject();
        const QVariantMap map = p.toMap();
        QCOMPARE(map.value(u"createdAt"_s).toString(), u"2024-03-15T10:23:45.123456"_s);
        QCOMPARE(Project::fromMap(map), p);
        // The order of the keys matters for messages too: projectFieldCheck expects id to be
        // reported before name when both are missing.
        QCOMPARE(Project::keys().first(), u"id"_s);
        const Project linked = p.copyWith(u"nuevo"_s);
        QCOMPARE(linked.csvUrl, u"nuevo"_s);
        // Putting the old address back gives an equal project, which shows that copyWith leaves
        // the other fields, id and creation time included, as they were.
        QCOMPARE(linked.copyWith(p.csvUrl), p);
    }

    // Each row damages a good map in one way: by removing keys, or by giving the key in numericKey
    // a value that is not text.
    void projectFieldCheck_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("numericKey");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing csvUrl") << QStringList {u"csvUrl"_s} << QString() << u"Campo faltante: csvUrl"_s;
        QTest::newRow("first failing key wins") << QStringList {u"name"_s, u"id"_s} << QString()
                                                << u"Campo faltante: id"_s;
        QTest::newRow("name is a number") << QStringList {} << u"name"_s
                                          << u"Tipo incorrecto para name. Se esperaba String"_s;
        QTest::newRow("null counts as not text") << QStringList {} << u"openQuestion2"_s
                                                 << u"Tipo incorrecto para openQuestion2. Se esperaba String"_s;
    }

    void projectFieldCheck()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, numericKey);
        QFETCH(QString, message);
        QVariantMap map = sampleProject().toMap();
        for (const QString &key : removed) {
            map.remove(key);
        }
        // Despite the column's name only "name" gets a number; another key given there gets a null
        // value, and an empty string changes nothing.
        if (numericKey == u"name"_s) {
            map[numericKey] = 42;
        } else if (!numericKey.isEmpty()) {
            map[numericKey] = QVariant();
        }
        const auto refused = failureOf([&] { Project::fromMap(map); });
        // Stops here if nothing was thrown, before the message is read through the result.
        QVERIFY2(refused, "the map was accepted");
        QCOMPARE(refused->message(), message);
    }

    void surveyRoundTrip()
    {
        Survey s;
        s.id = Ulid::generate();
        // Nine hours and 7 microseconds after midnight: a time kept only to the millisecond would
        // fail the comparison below.
        s.createdAt = DateTime(QDate(2025, 1, 2), 1000000LL * 3600 * 9 + 7);
        s.projectId = Ulid::generate();
        s.question1 = 1;
        s.question2 = 2;
        s.question3 = 6;
        s.isi = 3;
        s.openAnswer1 = u"bien"_s;
        s.origin = u"csv"_s;
        const QVariantMap map = s.toMap();
        // An open answer that was not given is stored as null, so it can be told from an empty
        // text.
        QVERIFY(map.value(u"openAnswer2"_s).isNull());
        QCOMPARE(Survey::fromMap(map), s);

        // Rows from the database carry integers as 64-bit values and may hold NULL origins.
        QVariantMap row = map;
        row[u"question1"_s] = QVariant::fromValue<qint64>(1);
        row[u"origin"_s] = QVariant();
        const Survey read = Survey::fromMap(row);
        QCOMPARE(read.origin, u"local"_s);
        QVERIFY(!read.openAnswer2.has_value());
        row.remove(u"origin"_s);
        // A missing key and a null value are treated alike: both give the origin "local".
        QCOMPARE(Survey::fromMap(row).origin, u"local"_s);

        QVariantMap json = map;
        // Here the map holds a DateTime value instead of its text, and fromJson has to accept that
        // as well.
        json[u"createdAt"_s] = QVariant::fromValue(s.createdAt);
        QCOMPARE(Survey::fromJson(json), s);

        // The nullopt means "no answer" and not "keep the old one": the stored "bien" is gone
        // afterwards, while id, creation time and origin are carried over.
        const Survey edited = s.copyWith(5, std::nullopt, u"x"_s, 3, 3, 5);
        QCOMPARE(edited.origin, u"csv"_s);
        QCOMPARE(edited.id, s.id);
        QCOMPARE(edited.createdAt, s.createdAt);
        QCOMPARE(edited.isi, 5);
        QVERIFY(!edited.openAnswer1.has_value());
    }

    void surveyWrongType()
    {
        Survey s;
        s.id = u"a"_s;
        s.projectId = u"b"_s;
        QVariantMap map = s.toMap();
        // QVariant could convert "2" to a number by itself, so the refusal shows that the type is
        // checked and not just the convertibility.
        map[u"question2"_s] = u"2"_s;
        QVERIFY_THROWS_EXCEPTION(Failure, Survey::fromMap(map));
    }

    // Columns are the text read, the text expected when it is written again, and whether the
    // result counts as UTC. Texts with neither Z nor an offset stay local.
    void isoText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("utc");
        QTest::newRow("milliseconds") << u"2024-03-15T10:23:45.000"_s << u"2024-03-15T10:23:45.000"_s << false;
        QTest::newRow("microseconds") << u"2024-03-15T10:23:45.123456"_s << u"2024-03-15T10:23:45.123456"_s
                                      << false;
        QTest::newRow("no fraction") << u"2024-12-31T23:59:59"_s << u"2024-12-31T23:59:59.000"_s << false;
        QTest::newRow("blank separator") << u"2024-12-31 23:59:59.5"_s << u"2024-12-31T23:59:59.500"_s << false;
        QTest::newRow("date only") << u"2024-02-29"_s << u"2024-02-29T00:00:00.000"_s << false;
        QTest::newRow("Z") << u"2024-03-15T10:23:45Z"_s << u"2024-03-15T10:23:45.000Z"_s << true;
        // An offset is taken off to reach UTC and is not kept: 10:23:45 at +02:00 becomes
        // 08:23:45Z.
        QTest::newRow("offset") << u"2024-03-15T10:23:45+02:00"_s << u"2024-03-15T08:23:45.000Z"_s << true;
        QTest::newRow("offset over midnight") << u"2024-03-15T01:00:00-0300"_s << u"2024-03-15T04:00:00.000Z"_s
                                              << true;
        QTest::newRow("six-digit year") << u"+012345-01-01T00:00:00.000"_s << u"+012345-01-01T00:00:00.000"_s
                                        << false;
        // February 2024 has 29 days, so day 30 runs over by one into 1 March.
        QTest::newRow("stored form, day past month end carries")
            << u"2024-02-30T10:00:00.000"_s << u"2024-03-01T10:00:00.000"_s << false;
        QTest::newRow("stored form, hour 24 carries") << u"2024-12-31T24:00:00.000Z"_s << u"2025-01-01T00:00:00.000Z"_s
                                                      << true;
        // Microseconds are written only when they are not zero, so .123000 comes back as .123.
        QTest::newRow("stored form, six zero micro digits") << u"2024-03-15T10:23:45.123000"_s
                                                            << u"2024-03-15T10:23:45.123"_s << false;
        QTest::newRow("widest year") << u"+999999-12-31T23:59:59.999999"_s << u"+999999-12-31T23:59:59.999999"_s
                                     << false;
    }

    void isoText()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(bool, utc);
        const std::optional<DateTime> parsed = DateTime::parseIso(text);
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->isUtc(), utc);
        QCOMPARE(parsed->toIsoString(), written);
        // Reading the written text must give the same moment, so a second round changes nothing
        // more.
        QCOMPARE(DateTime::parseIso(written), parsed);
    }

    void isoRejects()
    {
        // The last three would need the year 1000000: month 13 and day 32 carry into it, and one
        // hour added for the offset passes midnight on 31 December.
        for (const QString &bad : {u""_s, u"15/03/2024"_s, u"2024-03"_s, u"hoy"_s, u"2024-03-15T"_s,
                                  // carries past the widest year the stored form writes
                                  u"+999999-13-01"_s, u"+999999-12-32"_s, u"+999999-12-31T23:59:59-01:00"_s}) {
            QVERIFY2(!DateTime::parseIso(bad).has_value(), qPrintable(bad));
        }
    }

    void displayForms()
    {
        // 42,000 microseconds are 42 milliseconds, which only the report form shows, as .042.
        const DateTime t(QDate(2024, 3, 5), ((9 * 60 + 7) * 60 + 1) * 1000000LL + 42000);
        QCOMPARE(t.toDayMonthYear(), u"05/03/2024"_s);
        QCOMPARE(t.toDayMonth(), u"05/03"_s);
        QCOMPARE(t.toYearMonthDay(), u"2024-03-05"_s);
        QCOMPARE(t.toDayMonthYearTime(), u"05/03/2024 09:07"_s);
        QCOMPARE(t.toReportString(), u"2024-03-05 09:07:01.042"_s);
        // Both overflows add up: 32 January is 1 February, and hour 24 moves it on to 2 February.
        QCOMPARE(DateTime::fromLenientFields(2024, 1, 32, 24, 0, 0).toIsoString(), u"2024-02-02T00:00:00.000"_s);
    }

    void visibleTextOfControlCharacters_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"Sí, ñandú 👍🏽"_s << u"Sí, ñandú 👍🏽"_s;
        QTest::newRow("tab and line feed stay") << u"a\tb\nc"_s << u"a\tb\nc"_s;
        QTest::newRow("CR LF and lone CR") << u"a\r\nb\rc"_s << u"a\nb\nc"_s;
        // One blank for each control character, so the length stays the same. The literal keeps
        // its size, so the NUL at the end belongs to the text and turns into a blank too.
        QTest::newRow("C0, DEL and C1") << u"a\u0001b\u001Bc\u007Fd\u0085e\u0000"_s << u"a b c d e "_s;
    }

    void visibleTextOfControlCharacters()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(visibleText(stored), shown);
    }

    void nowKeepsMicroseconds()
    {
        // Two clock readings in a row: at least one of many carries microseconds, and each survives its text.
        bool sawMicros = false;
        for (int i = 0; i < 50 && !sawMicros; ++i) {
            const DateTime now = DateTime::now();
            QCOMPARE(DateTime::parseIso(now.toIsoString()), now);
            // The loop ends with the first reading that has microseconds; a single reading could
            // fall on zero by chance.
            sawMicros = now.microsecond() != 0;
        }
        QVERIFY(sawMicros);
    }

    void ulidShapeAndUniqueness()
    {
        // Twenty-six characters of 5 bits make 130 bits for a 128-bit value, so the first one can
        // only be 0 to 7. The letters I, L, O and U are not in the alphabet.
        static const QRegularExpression shape(u"^[0-7][0-9A-HJKMNP-TV-Z]{25}$"_s);
        QSet<QString> seen;
        QString previous;
        for (int i = 0; i < 100000; ++i) {
            const QString id = Ulid::generate();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            // Strictly greater even for ids made within the same millisecond, so sorting them as
            // text gives the order in which they were made.
            QVERIFY(id > previous);
            previous = id;
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 100000);
    }

    void ulidTimePart()
    {
        const QString first = Ulid::generate();
        // Without the pause both ids could fall in the same millisecond and have equal time parts.
        QThread::msleep(5);
        const QString later = Ulid::generate();
        QVERIFY(later.left(10) > first.left(10));
        // The first ten characters are the milliseconds since 1970.
        qint64 millis = 0;
        const QString alphabet = u"0123456789ABCDEFGHJKMNPQRSTVWXYZ"_s;
        for (QChar c : later.left(10)) {
            // Reads the digits in base 32, highest first: "10" gives 1 × 32 + 0 = 32. Ten digits
            // take 50 bits, which fits a qint64.
            millis = millis * 32 + alphabet.indexOf(c);
        }
        // Five seconds of tolerance leave room for a slow machine between making the id and
        // reading the clock.
        QVERIFY(qAbs(millis - QDateTime::currentMSecsSinceEpoch()) < 5000);
    }
};

// Runs with a core application only, as nothing here opens a window, so no display is needed.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
