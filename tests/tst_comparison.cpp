/*
 * Checks the comparison of survey groups against fixed reference numbers, exact Spanish sentences
 * and degenerate inputs. Rows of ISI counts become distributions, which go either straight to the
 * two statistical tests or, wrapped as named items, to Comparison::build, which decides which
 * tests run and writes the notes. Qt Test runs a slot once per row of its _data namesake when
 * there is one, and QFETCH looks a column up by the variable's name and type, so both halves must
 * change together. The slots share no state and do not depend on their order.
 */
#include "core/comparison.h"
#include "core/comparison_statistics.h"
#include "core/date_time.h"
#include "core/survey_filter.h"

#include <QTest>

#include <array>

using namespace Qt::StringLiterals;

using Counts = std::array<qint64, 6>;
// Makes the array known to QMetaType, through which Qt Test stores the cells of a data table. The
// macro has to stay at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(Counts)

namespace {

// The total is the sum of the six counts, so no survey falls outside ISI 1 to 6: {4, 6, 5, 3, 2,
// 1} gives 21, and an empty Counts gives 0. A case with surveys outside the table has to call
// isiDistributionFromCounts with its own total.
IsiDistribution fromCounts(const Counts &counts)
{
    qint64 total = 0;
    for (const qint64 c : counts) {
        total += c;
    }
    return isiDistributionFromCounts(counts, total);
}

// The two empty braces are the start and end dates. An item without them covers the whole period,
// which is why the notes checked in build() say "Todas las encuestas". The id is derived from the
// name, so items in one comparison need different names to get different ids.
ComparedItem compared(const QString &name, const Counts &counts)
{
    return ComparedItem {ComparisonItem {u"id-"_s + name, name, {}, {}}, fromCounts(counts)};
}

// The t quantile of Boost and of SciPy agree to about 1e-9.
constexpr double kTolerance = 1e-8;

// The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 0.087 allows
// a deviation of 1e-8, an expected 202.97 about 2e-6. Without the floor of 1, values close to zero
// would demand more digits than the two libraries share.
bool near(double actual, double expected)
{
    return std::fabs(actual - expected) <= kTolerance * std::max(1.0, std::fabs(expected));
}

} // namespace

// The statistics of a comparison: Welch's t-test on two ISGs, the chi-square test of homogeneity over the ISI
// categories, their wording, and which tests an item takes part in.
class TestComparison : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ISI 1 to 6 weigh 1, 0.5, 0, -0.5, -1 and 0, and a group's mean is the weighted sum over all
    // its surveys, ISI 6 included. In the first row that is 10.5 / 21 = 0.5 against 3.5 / 21 =
    // 0.1667, hence the difference of 0.3333.
    void welch_data()
    {
        QTest::addColumn<Counts>("first");
        QTest::addColumn<Counts>("second");
        QTest::addColumn<double>("difference");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("df");
        QTest::addColumn<double>("p");
        // Reference values from SciPy 1.10.1 (python3-scipy), each row printed by
        //   /usr/bin/python3 -c "import sys; import numpy as np; from scipy import stats; w=[1,.5,0,-.5,-1,0];
        //   a,b=(np.repeat(w,eval(s)) for s in sys.argv[1:3]); r=stats.ttest_ind(a,b,equal_var=False);
        //   va,vb=a.var(ddof=1)/len(a),b.var(ddof=1)/len(b); df=(va+vb)**2/(va**2/(len(a)-1)+vb**2/(len(b)-1));
        //   d=a.mean()-b.mean(); h=stats.t.ppf(0.975,df)*(va+vb)**.5;
        //   print(repr(d),repr(d-h),repr(d+h),repr(r.statistic),repr(df),repr(r.pvalue))" FIRST SECOND
        // with FIRST and SECOND the counts of ISI 1..6 given in the row's name.
        QTest::newRow("[10,5,3,2,1,0] [4,6,5,3,2,1]")
            << Counts {10, 5, 3, 2, 1, 0} << Counts {4, 6, 5, 3, 2, 1} << 0.33333333333333337 << -0.05073152538363196
            << 0.7173981920502988 << 1.7541160386140582 << 39.995170248732194 << 0.08707086799874858;
        // Unequal group sizes, 200 against 115, with means 130 / 200 = 0.65 and 25 / 115 = 0.2174.
        QTest::newRow("[120,40,20,10,5,5] [30,25,30,15,10,5]")
            << Counts {120, 40, 20, 10, 5, 5} << Counts {30, 25, 30, 15, 10, 5} << 0.43260869565217397
            << 0.29698944614519784 << 0.5682279451591501 << 6.289546094298047 << 202.96818387527804
            << 1.9199035320827314e-09;
        // One group without any spread is still testable as long as the other has some. The first
        // group adds nothing to the standard error, so the degrees of freedom are those of the
        // second alone: 5 - 1 = 4.
        QTest::newRow("[5,0,0,0,0,0] [2,1,1,0,0,1]")
            << Counts {5, 0, 0, 0, 0, 0} << Counts {2, 1, 1, 0, 0, 1} << 0.5 << -0.12083199910188325
            << 1.1208319991018834 << 2.23606797749979 << 4.0 << 0.08900934250008564;
        // The groups mirror each other, with means 0.8 and -0.8. Equal sizes and equal variances
        // bring Welch's degrees of freedom to their maximum, 5 + 5 - 2 = 8.
        QTest::newRow("[3,2,0,0,0,0] [0,0,0,2,3,0]")
            << Counts {3, 2, 0, 0, 0, 0} << Counts {0, 0, 0, 2, 3, 0} << 1.6 << 1.2005883675658282
            << 1.999411632434172 << 9.237604307034013 << 8.0 << 1.5294400317950822e-05;
        // Nearly equal groups, 0.495 against 0.48: the interval spans zero and p is large.
        QTest::newRow("[40,30,20,5,3,2] [38,32,19,6,3,2]")
            << Counts {40, 30, 20, 5, 3, 2} << Counts {38, 32, 19, 6, 3, 2} << 0.015000000000000013
            << -0.13159414918727222 << 0.16159414918727225 << 0.20178339364733372 << 197.9970126729698
            << 0.8402932281932383;
        QTest::newRow("[25,10,5,3,2,0] [14,10,9,5,4,1]")
            << Counts {25, 10, 5, 3, 2, 0} << Counts {14, 10, 9, 5, 4, 1} << 0.29819121447028424
            << 0.03564465100641184 << 0.5607377779341567 << 2.258807456633181 << 83.45863710743723
            << 0.026503062746806815;
    }

    void welch()
    {
        QFETCH(Counts, first);
        QFETCH(Counts, second);
        QFETCH(double, difference);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, t);
        QFETCH(double, df);
        QFETCH(double, p);
        // The result is optional. QVERIFY leaves the slot when it is empty, so the dereferences
        // below are reached only with a value.
        const auto result = ComparisonStatistics::welchTest(fromCounts(first), fromCounts(second));
        QVERIFY(result);
        // Seventeen significant digits identify a double exactly, so a failure message shows the
        // full value that was computed.
        QVERIFY2(near(result->difference, difference), qPrintable(QString::number(result->difference, 'g', 17)));
        QVERIFY2(near(result->low, low), qPrintable(QString::number(result->low, 'g', 17)));
        QVERIFY2(near(result->high, high), qPrintable(QString::number(result->high, 'g', 17)));
        QVERIFY2(near(result->t, t), qPrintable(QString::number(result->t, 'g', 17)));
        QVERIFY2(near(result->degreesOfFreedom, df), qPrintable(QString::number(result->degreesOfFreedom, 'g', 17)));
        QVERIFY2(near(result->p, p), qPrintable(QString::number(result->p, 'g', 17)));
    }

    // Inputs for which the test must return nothing. The sample variance divides by n - 1, so a
    // group of one survey has none, and a zero standard error would leave t without a divisor.
    void welchNeedsTwoSurveysAndSpread_data()
    {
        QTest::addColumn<Counts>("first");
        QTest::addColumn<Counts>("second");
        QTest::newRow("one survey") << Counts {1, 0, 0, 0, 0, 0} << Counts {3, 2, 1, 0, 0, 0};
        QTest::newRow("no surveys") << Counts {} << Counts {3, 2, 1, 0, 0, 0};
        // Every weight the same in both: no standard error, whatever the means.
        QTest::newRow("no spread") << Counts {4, 0, 0, 0, 0, 0} << Counts {0, 0, 0, 0, 7, 0};
        // ISI 3 and ISI 6 both weigh 0, so the surveys sit in two categories and still show no
        // spread.
        QTest::newRow("only zero weights") << Counts {0, 0, 3, 0, 0, 2} << Counts {0, 0, 1, 0, 0, 4};
    }

    void welchNeedsTwoSurveysAndSpread()
    {
        QFETCH(Counts, first);
        QFETCH(Counts, second);
        QVERIFY(!ComparisonStatistics::welchTest(fromCounts(first), fromCounts(second)));
    }

    // Categories that are empty in every group are dropped first, and the degrees of freedom are
    // (groups - 1) × (remaining categories - 1). The first row keeps six categories for two
    // groups, giving 5. Its expected counts are 7, 5.5, 4, 2.5, 1.5 and 0.5 in each group, so two
    // thirds are below 5 and the warning is due.
    void homogeneity_data()
    {
        QTest::addColumn<QList<Counts>>("groups");
        QTest::addColumn<double>("chiSquare");
        QTest::addColumn<int>("df");
        QTest::addColumn<double>("p");
        QTest::addColumn<bool>("fewExpected");
        // Reference values from SciPy 1.10.1 (python3-scipy), each row printed by
        //   /usr/bin/python3 -c "import sys; import numpy as np; from scipy import stats;
        //   t=np.array(eval(sys.argv[1]),dtype=float); t=t[:,t.sum(0)>0]; r=stats.chi2_contingency(t,correction=False);
        //   print(repr(r[0]),r[2],repr(r[1]),(r[3]<5).mean())" TABLE
        // with TABLE the row's name (one list of ISI 1..6 counts per group); the last value printed is the share
        // of expected counts below 5, which must exceed 0.2 for the warning.
        QTest::newRow("[[10,5,3,2,1,0],[4,6,5,3,2,1]]")
            << QList<Counts> {{10, 5, 3, 2, 1, 0}, {4, 6, 5, 3, 2, 1}} << 4.695670995670996 << 5
            << 0.45413743239386517 << true;
        // ISI 6 is empty in all three groups, which leaves 2 × 4 = 8 degrees of freedom. The
        // smallest expected count is 25 × 110 / 455, about 6.04, so there is no warning.
        QTest::newRow("[[120,40,20,10,5,0],[30,25,30,15,10,0],[50,50,20,20,10,0]]")
            << QList<Counts> {{120, 40, 20, 10, 5, 0}, {30, 25, 30, 15, 10, 0}, {50, 50, 20, 20, 10, 0}}
            << 58.106909676474885 << 8 << 1.0945833807680483e-09 << false;
        // The groups have no category in common, so chi-square reaches its maximum for two groups,
        // the number of surveys: 10.
        QTest::newRow("[[3,2,0,0,0,0],[0,0,0,2,3,0]]")
            << QList<Counts> {{3, 2, 0, 0, 0, 0}, {0, 0, 0, 2, 3, 0}} << 10.0 << 3 << 0.01856613546304325 << true;
        // The expected counts per group are 39.5, 30.5, 20, 5, 3.25 and 1.75. Exactly 5 does not
        // count as below 5, so the share is 2 of 6, still above 0.2.
        QTest::newRow("[[40,30,20,5,3,2],[38,32,19,6,3,2],[41,29,21,4,3,2],[39,31,20,5,4,1]]")
            << QList<Counts> {{40, 30, 20, 5, 3, 2}, {38, 32, 19, 6, 3, 2}, {41, 29, 21, 4, 3, 2}, {39, 31, 20, 5, 4, 1}}
            << 1.4498573640511805 << 15 << 0.9999966230917297 << true;
        QTest::newRow("[[60,30,10,0,0,0],[50,35,15,0,0,0]]")
            << QList<Counts> {{60, 30, 10, 0, 0, 0}, {50, 35, 15, 0, 0, 0}} << 2.2937062937062938 << 2
            << 0.3176347482160492 << false;
    }

    void homogeneity()
    {
        QFETCH(QList<Counts>, groups);
        QFETCH(double, chiSquare);
        QFETCH(int, df);
        QFETCH(double, p);
        QFETCH(bool, fewExpected);
        QList<IsiDistribution> distributions;
        for (const Counts &g : groups) {
            distributions.append(fromCounts(g));
        }
        const auto result = ComparisonStatistics::homogeneityTest(distributions);
        QVERIFY(result);
        QVERIFY2(near(result->chiSquare, chiSquare), qPrintable(QString::number(result->chiSquare, 'g', 17)));
        QCOMPARE(result->degreesOfFreedom, df);
        QVERIFY2(near(result->p, p), qPrintable(QString::number(result->p, 'g', 17)));
        QCOMPARE(result->fewExpected, fewExpected);
    }

    // Fewer than two usable groups or two filled categories would leave zero degrees of freedom,
    // so the test must return nothing. The second case has two groups but only ISI 1 filled.
    void homogeneityNeedsTwoGroupsAndTwoCategories()
    {
        QVERIFY(!ComparisonStatistics::homogeneityTest({fromCounts({5, 2, 1, 0, 0, 0})}));
        QVERIFY(!ComparisonStatistics::homogeneityTest({fromCounts({5, 0, 0, 0, 0, 0}), fromCounts({9, 0, 0, 0, 0, 0})}));
        // A group with no answer in 1..6 (only surveys outside the table) adds no row.
        const IsiDistribution outside = isiDistributionFromCounts({}, 4);
        QVERIFY(!ComparisonStatistics::homogeneityTest({fromCounts({5, 1, 0, 0, 0, 0}), outside}));
    }

    // p is written with two decimals from 0.01 up, with three below that, and as "< 0.001" under
    // that limit. The verdict compares the unrounded p with 0.05, strictly.
    void wording_data()
    {
        QTest::addColumn<double>("p");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("0.003") << 0.003 << u"Diferencia significativa (p = 0.003)"_s;
        QTest::newRow("0.41") << 0.41 << u"Sin diferencia significativa (p = 0.41)"_s;
        QTest::newRow("tiny") << 1.9e-9 << u"Diferencia significativa (p < 0.001)"_s;
        QTest::newRow("0.0265") << 0.0265 << u"Diferencia significativa (p = 0.03)"_s;
        // Two decimals would turn 0.0496 into 0.05 beside the word "significativa", and the
        // sentence would contradict itself; "< 0.05" avoids that.
        QTest::newRow("just below 5 %") << 0.0496 << u"Diferencia significativa (p < 0.05)"_s;
        QTest::newRow("0.0449") << 0.0449 << u"Diferencia significativa (p = 0.04)"_s;
        QTest::newRow("exactly 5 %") << 0.05 << u"Sin diferencia significativa (p = 0.05)"_s;
        QTest::newRow("0.0087") << 0.0087 << u"Diferencia significativa (p = 0.009)"_s;
        QTest::newRow("1") << 1.0 << u"Sin diferencia significativa (p = 1.00)"_s;
    }

    void wording()
    {
        QFETCH(double, p);
        QFETCH(QString, verdict);
        QCOMPARE(ComparisonStatistics::verdict(p), verdict);
    }

    // Which tests run, and a sentence for each one left out.
    void build()
    {
        // The same counts as the first reference row of both tests, so the detail lines are those
        // values rounded: 39.995 becomes "40.0" and 4.6957 becomes "4.70".
        const Comparison two = Comparison::build({compared(u"A"_s, {10, 5, 3, 2, 1, 0}), compared(u"B"_s, {4, 6, 5, 3, 2, 1})});
        QVERIFY(two.welch);
        QVERIFY(two.homogeneity);
        QCOMPARE(two.homogeneityWarning(), u"Pocas respuestas para esta prueba"_s);
        QVERIFY(two.notes.isEmpty());
        QCOMPARE(two.welchDetails(), u"Diferencia: 0.33 (IC 95 %: -0.05 a 0.72) · t = 1.75 · gl = 40.0"_s);
        QCOMPARE(two.homogeneityDetails(), u"χ² = 4.70 · gl = 5"_s);

        // One survey is too few for an item to take part. Without A only B remains, so neither
        // test can run.
        const Comparison single = Comparison::build({compared(u"A"_s, {1, 0, 0, 0, 0, 0}), compared(u"B"_s, {4, 6, 5, 3, 2, 1})});
        QVERIFY(!single.welch);
        QVERIFY(!single.homogeneity);
        QCOMPARE(single.notes.size(), 2);
        QVERIFY(single.notes[0].startsWith(u"«A» (Todas las encuestas) tiene menos de 2 encuestas"_s));

        // Welch does not run here although A and C would both qualify once B is left out, while
        // homogeneity goes on with the remaining two.
        const Comparison three = Comparison::build({compared(u"A"_s, {60, 30, 10, 0, 0, 0}), compared(u"B"_s, {1, 0, 0, 0, 0, 0}),
                                                    compared(u"C"_s, {50, 35, 15, 0, 0, 0})});
        QVERIFY(!three.welch);
        QVERIFY(three.homogeneity);
        // Only A and C are tested: the same table as the two-group reference row above.
        QVERIFY(near(three.homogeneity->chiSquare, 2.2937062937062938));
        QCOMPARE(three.homogeneityWarning(), QString());
        QCOMPARE(three.notes.size(), 2);

        // Both items have enough surveys, but all of them are ISI 1: no spread for Welch and a
        // single category for chi-square.
        const Comparison flat = Comparison::build({compared(u"A"_s, {3, 0, 0, 0, 0, 0}), compared(u"B"_s, {5, 0, 0, 0, 0, 0})});
        QVERIFY(!flat.welch);
        QVERIFY(!flat.homogeneity);
        QCOMPARE(flat.notes.size(), 2);
    }

    // The item's days follow the project screen's filter: "Desde" includes its day, "Hasta" excludes its own.
    void period_data()
    {
        QTest::addColumn<std::optional<QDate>>("start");
        QTest::addColumn<std::optional<QDate>>("end");
        QTest::addColumn<QString>("created");
        QTest::addColumn<bool>("included");
        QTest::addColumn<QString>("text");
        // Qt Test requires each cell to have exactly the column's type, so the dates are held as
        // std::optional<QDate> variables; a bare QDate or std::nullopt would not match.
        const std::optional<QDate> none;
        const std::optional<QDate> march1 = QDate(2024, 3, 1);
        const std::optional<QDate> march15 = QDate(2024, 3, 15);
        QTest::newRow("whole") << none << none << u"2024-03-15T10:00:00.000"_s << true << u"Todas las encuestas"_s;
        QTest::newRow("on desde day") << march1 << none << u"2024-03-01T08:00:00.000"_s << true << u"Desde 01/03/2024"_s;
        // The lower bound is strict: a survey stamped exactly at midnight of the start day is left
        // out, while one at 08:00 that day is included.
        QTest::newRow("desde midnight") << march1 << none << u"2024-03-01T00:00:00.000"_s << false << u"Desde 01/03/2024"_s;
        QTest::newRow("on hasta day") << none << march15 << u"2024-03-15T08:00:00.000"_s << false << u"Hasta 15/03/2024"_s;
        QTest::newRow("day before hasta") << none << march15 << u"2024-03-14T23:59:59.999"_s << true
                                          << u"Hasta 15/03/2024"_s;
        QTest::newRow("between") << march1 << march15 << u"2024-03-10T12:00:00.000"_s << true
                                 << u"Desde 01/03/2024 · Hasta 15/03/2024"_s;
        // With equal start and end days the period is empty, so even noon of that day is excluded,
        // yet the text still names both dates.
        QTest::newRow("same day") << march1 << march1 << u"2024-03-01T12:00:00.000"_s << false
                                  << u"Desde 01/03/2024 · Hasta 01/03/2024"_s;
    }

    void period()
    {
        QFETCH(std::optional<QDate>, start);
        QFETCH(std::optional<QDate>, end);
        QFETCH(QString, created);
        QFETCH(bool, included);
        QFETCH(QString, text);
        const ComparisonItem item {u"p"_s, u"P"_s, start, end};
        const std::optional<DateTime> time = DateTime::parseIso(created);
        QVERIFY(time);
        // The item compares keys of local time, so the parsed time is converted with localTimeKey
        // before it is passed in.
        QCOMPARE(item.includes(localTimeKey(*time)), included);
        QCOMPARE(item.periodText(), text);
    }
};

// Runs the slots under QCoreApplication, so no display is needed. The .moc include below has to
// stay because a Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
QTEST_GUILESS_MAIN(TestComparison)
#include "tst_comparison.moc"
