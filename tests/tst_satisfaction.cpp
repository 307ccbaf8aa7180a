/*
 * Checks the satisfaction arithmetic from the bottom up: the index that three closed answers give,
 * the texts shown for indexes and answers, and the group index with its class and printed forms.
 * Qt Test runs each slot ending in _data first and then its namesake once per row, so the columns
 * added in the one and fetched in the other must agree in name and type. The class holds no data,
 * so the slots don't depend on their order.
 */
#include "core/comparison.h"
#include "core/failure.h"
#include "core/isi_distribution.h"
#include "core/isg.h"
#include "core/isi_calculator.h"
#include "core/survey.h"
#include "core/survey_answers_text.h"
#include "core/survey_isi_text.h"
#include "services/pdf_export.h"
#include "support/failures.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The Iadov table, ISI labels and the group index.
class TestSatisfaction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iadovTable_data()
    {
        QTest::addColumn<int>("q1");
        QTest::addColumn<int>("q2");
        QTest::addColumn<int>("q3");
        QTest::addColumn<int>("isi");
        // Transcribed independently, one line per question-3 answer, columns (Q1,Q2) in reading order.
        const char *lines[] = {
            "1 2 6 2 2 6 6 6 6",
            "2 2 3 2 3 3 6 3 6",
            "3 3 3 3 3 3 3 3 3",
            "6 3 6 3 4 4 3 4 4",
            "6 6 6 6 4 4 6 4 5",
            "2 3 6 3 3 3 6 3 4",
        };
        for (int q3 = 1; q3 <= 6; ++q3) {
            const QList<QByteArray> cells = QByteArray(lines[q3 - 1]).split(' ');
            for (int column = 0; column < 9; ++column) {
                // The nine columns run through Q2 fastest. Column 5 gives q1 = 5 / 3 + 1 = 2 and
                // q2 = 5 % 3 + 1 = 3, so with q3 = 1 the row (2,3,1) expects the sixth cell of the
                // first line, 6.
                const int q1 = column / 3 + 1;
                const int q2 = column % 3 + 1;
                QTest::addRow("(%d,%d,%d)", q1, q2, q3) << q1 << q2 << q3 << cells[column].toInt();
            }
        }
    }

    void iadovTable()
    {
        QFETCH(int, q1);
        QFETCH(int, q2);
        QFETCH(int, q3);
        QFETCH(int, isi);
        QCOMPARE(calculateISI(q1, q2, q3), isi);
        // The table is read in the order Q1, Q2, Q3. A missing key falls back to 0, which no row
        // expects, so an absent cell fails here too.
        QCOMPARE(buildIadovTable().value(q1).value(q2).value(q3), isi);
    }

    // iadovTable finds the 3 * 3 * 6 = 54 valid cells but would not notice extra ones. Counting
    // all cells, and then those of each index (21 + 16 + 8 + 7 + 1 + 1 = 54), rules them out.
    void tableHasExactlyTheValidCombinations()
    {
        const IadovTable table = buildIadovTable();
        int cells = 0;
        QHash<int, int> perIsi;
        for (const auto &byQ2 : table) {
            for (const auto &byQ3 : byQ2) {
                for (int isi : byQ3) {
                    ++cells;
                    ++perIsi[isi];
                }
            }
        }
        QCOMPARE(cells, 54);
        QCOMPARE(perIsi.value(3), 21);
        QCOMPARE(perIsi.value(6), 16);
        QCOMPARE(perIsi.value(4), 8);
        QCOMPARE(perIsi.value(2), 7);
        QCOMPARE(perIsi.value(1), 1);
        QCOMPARE(perIsi.value(5), 1);
    }

    void invalidCombinations_data()
    {
        QTest::addColumn<int>("q1");
        QTest::addColumn<int>("q2");
        QTest::addColumn<int>("q3");
        QTest::addColumn<QString>("message");
        // Each row puts one answer out of range, and the message must repeat all three as given,
        // the sign included.
        QTest::newRow("q1 zero") << 0 << 1 << 1 << u"Combinación no válida: Q1=0, Q2=1, Q3=1"_s;
        QTest::newRow("q3 seven") << 1 << 1 << 7 << u"Combinación no válida: Q1=1, Q2=1, Q3=7"_s;
        QTest::newRow("q2 four") << 2 << 4 << 3 << u"Combinación no válida: Q1=2, Q2=4, Q3=3"_s;
        QTest::newRow("negative") << -1 << 1 << 1 << u"Combinación no válida: Q1=-1, Q2=1, Q3=1"_s;
    }

    void invalidCombinations()
    {
        QFETCH(int, q1);
        QFETCH(int, q2);
        QFETCH(int, q3);
        QFETCH(QString, message);
        const auto refused = failureOf([&] { calculateISI(q1, q2, q3); });
        // A failed check leaves the slot, so the lines below dereference the result only when
        // there is a failure to read.
        QVERIFY2(refused, "an invalid combination was accepted");
        QCOMPARE(refused->message(), message);
        QCOMPARE(refused->textForm(), u"Exception: "_s + message);
    }

    void labels()
    {
        const QStringList isiLabels {u"Clara satisfacción"_s, u"Más satisfecho que insatisfecho"_s, u"No definida"_s,
                                     u"Más insatisfecho que satisfecho"_s, u"Clara insatisfacción"_s,
                                     u"Contradictoria"_s};
        // The labels are listed from position 0 and the indexes start at 1, so index 3 is compared
        // with isiLabels[2], "No definida".
        for (int isi = 1; isi <= 6; ++isi) {
            QCOMPARE(getISIText(isi), isiLabels[isi - 1]);
        }
        QCOMPARE(getISIText(0), u"Desconocido"_s);
        QCOMPARE(getISIText(7), u"Desconocido"_s);

        QCOMPARE(getAnswer(ClosedQuestion::Factibility, 1), u"Sí"_s);
        QCOMPARE(getAnswer(ClosedQuestion::Viability, 2), u"No sé"_s);
        QCOMPARE(getAnswer(ClosedQuestion::Viability, 3), u"No"_s);
        // The same code means different things by question: 4 is past the three answers of
        // Factibility but is a real answer for Quality, which goes up to 6.
        QCOMPARE(getAnswer(ClosedQuestion::Factibility, 4), u"Sin respuesta"_s);
        QCOMPARE(getAnswer(ClosedQuestion::Quality, 4), u"Menos calidad de lo esperado"_s);
        QCOMPARE(getAnswer(ClosedQuestion::Quality, 6), u"No sé qué decir"_s);
        QCOMPARE(getAnswer(ClosedQuestion::Quality, 0), u"Sin respuesta"_s);
        QCOMPARE(FallbackQuestionTitle::open2(), u"Sugerencias"_s);
    }

    // The rows fix the weights 1, 0.5, 0, -0.5 and -1 for indexes 1 to 5, and 0 for 6, averaged
    // over all surveys. For {5, 4} that is (-1 - 0.5) / 2 = -0.75.
    void groupIndex_data()
    {
        QTest::addColumn<QList<int>>("isis");
        QTest::addColumn<double>("isg");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("contradictory");
        QTest::newRow("one satisfied") << QList<int> {1} << 1.0 << u"1.00 - Satisfactorio"_s << 0;
        QTest::newRow("contradictory counts in N") << QList<int> {1, 6} << 0.5 << u"0.50 - Satisfactorio"_s << 1;
        QTest::newRow("2 and 3") << QList<int> {2, 3} << 0.25 << u"0.25 - Neutral"_s << 0;
        QTest::newRow("4 and 3") << QList<int> {4, 3} << -0.25 << u"-0.25 - Neutral"_s << 0;
        QTest::newRow("exactly -0.5") << QList<int> {4} << -0.5 << u"-0.50 - Insatisfactorio"_s << 0;
        QTest::newRow("5 5 1") << QList<int> {5, 5, 1} << (1.0 - 2.0) / 3.0 << u"-0.33 - Neutral"_s << 0;
        QTest::newRow("5 and 4") << QList<int> {5, 4} << -0.75 << u"-0.75 - Insatisfactorio"_s << 0;
        QTest::newRow("all contradictory") << QList<int> {6, 6, 6} << 0.0 << u"0.00 - Neutral"_s << 3;
        // With no surveys the mean would be 0 / 0, so the index must be defined as 0 for that
        // case.
        QTest::newRow("none") << QList<int> {} << 0.0 << u"0.00 - Neutral"_s << 0;
        // An index outside the table still counts in N: (1 + 0) / 2 = 0.5. It isn't counted as
        // contradictory.
        QTest::newRow("unknown weighs 0") << QList<int> {1, 9} << 0.5 << u"0.50 - Satisfactorio"_s << 0;
    }

    void groupIndex()
    {
        QFETCH(QList<int>, isis);
        QFETCH(double, isg);
        QFETCH(QString, panel);
        QFETCH(int, contradictory);
        QList<Survey> surveys;
        for (int isi : isis) {
            Survey s;
            s.isi = isi;
            surveys.append(s);
        }
        QCOMPARE(computeISG(surveys), isg);
        QCOMPARE(isgPanelText(computeISG(surveys)), panel);
        QCOMPARE(countContradictory(surveys), contradictory);
    }

    void classesAndColours()
    {
        QCOMPARE(isgPanelText(0.75), u"0.75 - Satisfactorio"_s);
        QCOMPARE(isgPanelText(-0.2), u"-0.20 - Neutral"_s);
        // Both limits belong to the outer classes. The class follows the unrounded value: 0.4999
        // is Neutral although two decimals would show it as 0.50.
        QCOMPARE(classifyISG(0.5), IsgClass::Satisfactory);
        QCOMPARE(classifyISG(0.4999), IsgClass::Neutral);
        QCOMPARE(classifyISG(-0.4999), IsgClass::Neutral);
        QCOMPARE(classifyISG(-0.5), IsgClass::Unsatisfactory);
    }

    // A value that rounds to zero from below prints as zero wherever an index is printed.
    void noNegativeZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("twoDecimals");
        QTest::newRow("-0.004") << -0.004 << u"0.00"_s;
        QTest::newRow("-0.00001") << -0.00001 << u"0.00"_s;
        QTest::newRow("negative zero") << -0.0 << u"0.00"_s;
        // -0.0051 is past the halfway point, so it must keep its sign and print as -0.01.
        QTest::newRow("-0.005 rounds away") << -0.0051 << u"-0.01"_s;
        QTest::newRow("-0.2") << -0.2 << u"-0.20"_s;
        QTest::newRow("0.004") << 0.004 << u"0.00"_s;
    }

    void noNegativeZero()
    {
        QFETCH(double, value);
        QFETCH(QString, twoDecimals);
        const QString label = isgClassLabel(classifyISG(value));
        QCOMPARE(isgPanelText(value), twoDecimals + u" - "_s + label);
        QCOMPARE(PdfExport::isgText(value), twoDecimals);
        IsiDistribution d;
        d.isg = value;
        // Both ends of the interval take the same value, so one row tests the zero rule on each of
        // them.
        d.hasInterval = true;
        d.intervalLow = value;
        d.intervalHigh = value;
        d.total = 2;
        QCOMPARE(comparisonIsgText(d), twoDecimals + u" - "_s + label);
        QCOMPARE(isgIntervalText(d), u"IC 95 %: "_s + twoDecimals + u" a "_s + twoDecimals + u" (n = 2)"_s);
    }
};

QTEST_GUILESS_MAIN(TestSatisfaction)
#include "tst_satisfaction.moc"
