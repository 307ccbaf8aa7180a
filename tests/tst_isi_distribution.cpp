#include "core/isg.h"
#include "core/isi_distribution.h"
#include "core/survey.h"
#include "services/isi_distribution_chart.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QList<Survey> withIsi(const QList<int> &values)
{
    QList<Survey> surveys;
    for (int isi : values) {
        Survey s;
        s.isi = isi;
        surveys.append(s);
    }
    return surveys;
}

// Pixels of exactly this colour in the horizontal band [top, bottom).
int pixelsOf(const QImage &image, QRgb colour, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    return n;
}

} // namespace

// Counts per ISI, the group index's 95 % interval and the bar chart drawn from them.
class TestIsiDistribution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statistics_data()
    {
        QTest::addColumn<QList<int>>("isis");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QString>("interval");
        // Worked by hand: mean of the weights, sample deviation, 1.96 * s / sqrt(N), clipped to [-1, 1].
        QTest::newRow("none") << QList<int>{} << QList<qint64>{0, 0, 0, 0, 0, 0} << QString();
        QTest::newRow("one survey") << QList<int>{1} << QList<qint64>{1, 0, 0, 0, 0, 0} << QString();
        // mean 0.5, s = 0.5, half width 0.4383
        QTest::newRow("mixed") << QList<int>{1, 1, 2, 3, 6} << QList<qint64>{2, 1, 1, 0, 0, 1}
                               << u"IC 95 %: 0.06 a 0.94 (n = 5)"_s;
        QTest::newRow("no spread") << QList<int>{1, 1} << QList<qint64>{2, 0, 0, 0, 0, 0}
                                   << u"IC 95 %: 1.00 a 1.00 (n = 2)"_s;
        // mean 0, s = sqrt(2), half width 1.96: clipped on both sides
        QTest::newRow("clipped") << QList<int>{1, 5} << QList<qint64>{1, 0, 0, 0, 1, 0}
                                 << u"IC 95 %: -1.00 a 1.00 (n = 2)"_s;
        // an ISI outside 1..6 counts in N with weight 0: mean 0.5, s = 0.7071, half width 0.98
        QTest::newRow("unknown isi") << QList<int>{1, 0} << QList<qint64>{1, 0, 0, 0, 0, 0}
                                     << u"IC 95 %: -0.48 a 1.00 (n = 2)"_s;
        // mean -0.5, s = sqrt(0.5 / 3) = 0.4082, half width 0.4001
        QTest::newRow("negative") << QList<int>{4, 4, 5, 3} << QList<qint64>{0, 0, 1, 2, 1, 0}
                                  << u"IC 95 %: -0.90 a -0.10 (n = 4)"_s;
    }

    void statistics()
    {
        QFETCH(QList<int>, isis);
        QFETCH(QList<qint64>, counts);
        QFETCH(QString, interval);
        const QList<Survey> surveys = withIsi(isis);
        const IsiDistribution d = computeIsiDistribution(surveys);
        QCOMPARE(d.total, qint64(isis.size()));
        for (int isi = 1; isi <= 6; ++isi) {
            QCOMPARE(d.count(isi), counts[isi - 1]);
        }
        QCOMPARE(d.contradictory(), qint64(countContradictory(surveys)));
        // Bit for bit the value the group index panel shows.
        QCOMPARE(d.isg, computeISG(surveys));
        QCOMPARE(isgIntervalText(d), interval);
    }

    void chartBarsFollowCounts()
    {
        const QColor bar(0x00, 0x4E, 0x9B);
        const QColor red(0xA0, 0x2A, 0x2A);
        const IsiDistribution d = computeIsiDistribution(withIsi({1, 1, 1, 1, 6, 6}));
        QImage image(420, 240, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintIsiDistribution(painter, QRectF(0, 0, 420, 240), d, IsiChartStyle{QFont(), Qt::black, bar, red});
        }
        const int rowHeight = 240 / 6;
        const int first = pixelsOf(image, bar.rgb(), 0, rowHeight);
        const int contradictory = pixelsOf(image, red.rgb(), 5 * rowHeight, 6 * rowHeight);
        QVERIFY(first > 0);
        // Half the largest count draws a bar about half as long.
        QVERIFY2(contradictory > first * 0.4 && contradictory < first * 0.6,
                 qPrintable(u"%1 against %2"_s.arg(contradictory).arg(first)));
        // Rows without surveys draw no filled bar.
        QCOMPARE(pixelsOf(image, bar.rgb(), rowHeight, 5 * rowHeight), 0);
        QCOMPARE(pixelsOf(image, red.rgb(), 0, 5 * rowHeight), 0);
    }

    // A category name wider than its column is broken over two lines when the row has room for them, and cut
    // to one line when it has not.
    void longNamesBreakWhereTheRowHasRoom_data()
    {
        QTest::addColumn<double>("linesOfRoom");
        QTest::addColumn<int>("bands");
        QTest::newRow("room for two lines") << 2.6 << 2;
        QTest::newRow("room for one line") << 1.6 << 1;
    }

    void longNamesBreakWhereTheRowHasRoom()
    {
        QFETCH(double, linesOfRoom);
        QFETCH(int, bands);
        QFont font;
        font.setPixelSize(12);
        const QFontMetricsF metrics(font);
        const int width = 300;
        QCOMPARE(isiChartLabelLines(metrics, width), 2);
        const int rowHeight = int(metrics.height() * linesOfRoom);
        QImage image(width, 6 * rowHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintIsiDistribution(painter, QRectF(image.rect()), computeIsiDistribution(withIsi({2})),
                                 IsiChartStyle {font, Qt::black, Qt::blue, Qt::red});
        }
        // Row 2, "Más satisfecho que insatisfecho": the bands of ink in the label's column, top to bottom.
        int found = 0;
        bool inInk = false;
        for (int y = rowHeight; y < 2 * rowHeight; ++y) {
            bool ink = false;
            for (int x = 0; x < int(width * 0.45) && !ink; ++x) {
                ink = qGray(image.pixel(x, y)) < 128;
            }
            found += ink && !inInk ? 1 : 0;
            inInk = ink;
        }
        QCOMPARE(found, bands);
    }
};

QTEST_MAIN(TestIsiDistribution)
#include "tst_isi_distribution.moc"
