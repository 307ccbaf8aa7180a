/*
 * Drives a UniformListView over a million rows and compares its scroll range, row rectangles, hit
 * tests, key moves and clicks with plain arithmetic on row numbers. init builds a new view for
 * each test and each data row, ten rows tall, around one model that outlives the views. That model
 * records which rows it is asked for, so a test can tell whether painting stays within the rows in
 * view.
 */
#include "ui/widgets/uniform_list_view.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Pixel positions are computed in int: 1000000 * 40 is 40 million, well below the limit of about
// 2147 million. Check the product again before raising either number.
constexpr int kRows = 1000000;
constexpr int kRowHeight = 40;
constexpr int kRowsInView = 10;

// Rows that are only their numbers, as many as asked; it remembers which rows were asked for.
class NumberedRows final : public QAbstractListModel
{
public:
    int rows = 0;
    // Mutable because data() is const; it keeps growing until a test clears it.
    mutable QSet<int> asked;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Recorded before the role is looked at, so a request for a font or a colour counts as
        // much as one for the text.
        asked.insert(index.row());
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    void resize(int count)
    {
        beginResetModel();
        rows = count;
        endResetModel();
    }
};

class FixedRows final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, kRowHeight}; }
};

} // namespace

// The list of rows of one height: places worked out from row numbers, for a million rows as for ten.
class TestUniformListView : public QObject
{
    Q_OBJECT
    NumberedRows m_model;
    // Declared after the model so that it is destroyed first and does not outlive the rows it
    // shows.
    std::unique_ptr<UniformListView> m_view;

    int current() const { return m_view->currentIndex().row(); }
    bool shownWhole(int row) const
    {
        return m_view->viewport()->rect().contains(m_view->visualRect(m_model.index(row)));
    }

private Q_SLOTS:
    void init()
    {
        // Restores the full count, since shorterListAfterAReset leaves the shared model with 4
        // rows.
        m_model.resize(kRows);
        m_view = std::make_unique<UniformListView>();
        m_view->setModel(&m_model);
        // setItemDelegate takes no ownership, so the view is made the delegate's parent and
        // deletes it.
        m_view->setItemDelegate(new FixedRows(m_view.get()));
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The frame takes its width at top and bottom; adding both leaves the viewport exactly 400
        // pixels.
        m_view->resize(300, kRowsInView * kRowHeight + 2 * m_view->frameWidth());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCOMPARE(m_view->viewport()->height(), kRowsInView * kRowHeight);
    }

    void cleanup() { m_view.reset(); }

    void placesFollowFromRowNumbers()
    {
        QCOMPARE(m_view->verticalScrollBar()->maximum(), (kRows - kRowsInView) * kRowHeight);
        // Ten pixels past the top of row 123456: that row keeps y 0 to 29, and row 123457 starts
        // at y 30.
        m_view->verticalScrollBar()->setValue(123456 * kRowHeight + 10);
        const int width = m_view->viewport()->width();
        QCOMPARE(m_view->visualRect(m_model.index(123457)), QRect(0, kRowHeight - 10, width, kRowHeight));
        QCOMPARE(m_view->indexAt(QPoint(5, 0)).row(), 123456);
        QCOMPARE(m_view->indexAt(QPoint(5, kRowHeight - 11)).row(), 123456);
        QCOMPARE(m_view->indexAt(QPoint(5, kRowHeight - 10)).row(), 123457);
        QVERIFY(!m_view->indexAt(QPoint(width, 5)).isValid());
        // Painting asks for the rows in view and no other.
        m_model.asked.clear();
        m_view->viewport()->repaint();
        QSet<int> inView;
        // Eleven rows, not ten: 30 pixels of the first, nine whole rows (360) and 10 pixels of the
        // last make up the 400.
        for (int row = 123456; row <= 123456 + kRowsInView; ++row) {
            inView.insert(row);
        }
        QCOMPARE(m_model.asked, inView);
    }

    void keyboardReachesEveryRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("down") << 5 << int(Qt::Key_Down) << 6;
        QTest::newRow("up at the top") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("down at the end") << kRows - 1 << int(Qt::Key_Down) << kRows - 1;
        QTest::newRow("end") << 0 << int(Qt::Key_End) << kRows - 1;
        QTest::newRow("home") << 700000 << int(Qt::Key_Home) << 0;
        QTest::newRow("page down") << 20 << int(Qt::Key_PageDown) << 20 + kRowsInView;
        QTest::newRow("page up") << 20 << int(Qt::Key_PageUp) << 20 - kRowsInView;
        // 3 - 10 would be row -7, so the move stops at row 0; the next case stops at the last row
        // in the same way.
        QTest::newRow("page up near the top") << 3 << int(Qt::Key_PageUp) << 0;
        QTest::newRow("page down near the end") << kRows - 3 << int(Qt::Key_PageDown) << kRows - 1;
    }

    void keyboardReachesEveryRow()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        m_view->setFocus();
        m_view->setCurrentIndex(m_model.index(from));
        QTest::keyClick(m_view.get(), Qt::Key(key));
        QCOMPARE(current(), to);
        // The row the keyboard lands on is scrolled into view, whole.
        QVERIFY(shownWhole(to));
    }

    void clickChoosesTheRowUnderThePointer()
    {
        m_view->scrollTo(m_model.index(500000), QAbstractItemView::PositionAtTop);
        QVERIFY(shownWhole(500000));
        QCOMPARE(m_view->verticalScrollBar()->value(), 500000 * kRowHeight);
        // y is 125, which is 5 pixels into the fourth row from the top, hence 500000 + 3.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(20, 3 * kRowHeight + 5));
        QCOMPARE(current(), 500003);
        QCOMPARE(m_view->selectionModel()->selectedRows(), QModelIndexList {m_model.index(500003)});
    }

    void shorterListAfterAReset()
    {
        // The current row is one that the reset takes away, so a leftover position or selection
        // would show in the checks below.
        m_view->setCurrentIndex(m_model.index(kRows - 1));
        m_model.resize(4);
        QApplication::processEvents();
        QCOMPARE(m_view->verticalScrollBar()->maximum(), 0);
        QCOMPARE(m_view->verticalScrollBar()->value(), 0);
        // Four rows fill 160 pixels: y 121 falls in the last one, y 161 just below it.
        QVERIFY(m_view->indexAt(QPoint(5, 3 * kRowHeight + 1)).isValid());
        QVERIFY(!m_view->indexAt(QPoint(5, 4 * kRowHeight + 1)).isValid());
        // A click below the last row chooses nothing.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(20, 6 * kRowHeight));
        QVERIFY(m_view->selectionModel()->selectedRows().isEmpty());
    }
};

QTEST_MAIN(TestUniformListView)
#include "tst_uniform_list_view.moc"
