#pragma once

#include <QListView>
#include <QPersistentModelIndex>

// A list whose rows all have one height (what the delegate gives the first row), for models of any length.
// QListView works out and keeps the place of every row at each reset: a pass over all of them and two numbers a
// row, which for a project of a million surveys held the window for a long moment. Here a row's place follows
// from its number, so a list of a million rows is shown as soon as a list of ten, with nothing kept per row.
// One column as wide as the view, scrolled by pixel, every row enabled; the keyboard, the mouse, the selection and
// what assistive tools are told work as in QListView's list mode.
class UniformListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UniformListView)

public:
    explicit UniformListView(QWidget *parent = nullptr);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;

protected:
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    int rowCount() const;
    // The delegate's height for the first row, asked again at every layout; at least one pixel.
    int rowHeight() const;
    QModelIndex rowIndex(int row) const;
    // Whether the index is one of this list's rows.
    bool isRow(const QModelIndex &index) const;
    // The rows' rectangle in the viewport, for rows first to last.
    QRect rowsRect(int first, int last) const;
    // The row at that height of the viewport, possibly outside 0..rowCount() - 1.
    qint64 rowAtY(int y) const;

    mutable int m_rowHeight = 0;
    QPersistentModelIndex m_hover;
};
