/*
 * Draws a flat list whose rows share one height, so positions are computed instead of being stored
 * per item. rowHeight() measures the first row and keeps the result until doItemsLayout() drops
 * it; rowAtY() and rowsRect() turn pixels into rows and back, and hit testing, scrolling,
 * selection and painting build on them. The scroll bar's value is the pixel offset of the content.
 * Several overrides call QAbstractItemView directly, past QListView and its per-item layout.
 * rowIndex() has no check of its own, so its callers first make sure that the model and the row
 * exist.
 */
#include "ui/widgets/uniform_list_view.h"

#include <QAbstractItemDelegate>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#if QT_CONFIG(accessibility)
#include <QAccessible>
#endif

#include <algorithm>
#include <climits>

namespace {

#if QT_CONFIG(accessibility)
// What QListView tells assistive tools, with the row as the child's number (no row is ever hidden here).
void tellAssistiveTools(QListView *view, QAccessible::Event type, const QModelIndex &index)
{
    // selectionChanged() passes an invalid index for an empty selection, and that ends here.
    if (!QAccessible::isActive() || !index.isValid()) {
        return;
    }
    QAccessibleEvent event(view, type);
    event.setChild(index.row());
    QAccessible::updateAccessibility(&event);
}
#endif

} // namespace

UniformListView::UniformListView(QWidget *parent)
    : QListView(parent)
{
    // Scrolling by pixel is what lets verticalOffset() return the scroll bar's value as it is.
    setVerticalScrollMode(ScrollPerPixel);
}

int UniformListView::rowCount() const
{
    // A model without the shown column counts as empty, so callers do not ask rowIndex() for a
    // missing cell.
    return model() != nullptr && model()->columnCount(rootIndex()) > modelColumn() ? model()->rowCount(rootIndex())
                                                                                   : 0;
}

QModelIndex UniformListView::rowIndex(int row) const
{
    return model()->index(row, modelColumn(), rootIndex());
}

bool UniformListView::isRow(const QModelIndex &index) const
{
    // Turns away indexes of another model, parent or column, and rows past the end.
    return index.isValid() && index.model() == model() && index.parent() == rootIndex()
        && index.column() == modelColumn() && index.row() < rowCount();
}

int UniformListView::rowHeight() const
{
    // Zero means not yet measured. An empty list answers 1 without storing it, so the first row to
    // arrive is still measured and no caller divides by zero.
    if (m_rowHeight == 0 && rowCount() > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first = rowIndex(0);
        m_rowHeight = std::max(1, itemDelegateForIndex(first)->sizeHint(option, first).height());
    }
    return std::max(1, m_rowHeight);
}

qint64 UniformListView::rowAtY(int y) const
{
    // With rows 20 high, content y 45 is row 2, while -1 and -20 both give row -1; plain division
    // would put -1 in row 0. The result can lie outside the list, so callers bound it.
    const qint64 contentY = qint64(y) + verticalOffset();
    // Rounded down, also above the first row.
    return contentY >= 0 ? contentY / rowHeight() : (contentY - rowHeight() + 1) / rowHeight();
}

QRect UniformListView::rowsRect(int first, int last) const
{
    // With rows 20 high and an offset of 50, rows 3 to 4 give top 10 and height 40. The sums are
    // 64-bit because row times height can pass the int range.
    const qint64 top = qint64(first) * rowHeight() - verticalOffset();
    const qint64 height = qint64(last - first + 1) * rowHeight();
    // Rows far from the view are clipped to a rectangle still far outside it, so no coordinate overflows.
    const qint64 limit = qint64(INT_MAX) / 4;
    const qint64 clippedTop = std::clamp(top, -limit, limit);
    const qint64 clippedBottom = std::clamp(top + height, -limit, limit);
    return QRect(0, int(clippedTop), viewport()->width(), int(clippedBottom - clippedTop));
}

QRect UniformListView::visualRect(const QModelIndex &index) const
{
    return isRow(index) ? rowsRect(index.row(), index.row()) : QRect();
}

QModelIndex UniformListView::indexAt(const QPoint &point) const
{
    const qint64 row = rowAtY(point.y());
    if (point.x() < 0 || point.x() >= viewport()->width() || row < 0 || row >= rowCount()) {
        return {};
    }
    return rowIndex(int(row));
}

void UniformListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!isRow(index)) {
        return;
    }
    // The scroll bar's range follows a reset of the model only at the layout.
    executeDelayedItemsLayout();
    const QRect rect = visualRect(index);
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    // As QListView scrolls by pixel.
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    int value = verticalScrollBar()->value();
    if (hint == PositionAtTop || above) {
        // The rectangle is relative to the view, so adding its top brings the row to the upper
        // edge.
        value += rect.top();
    } else if (hint == PositionAtBottom || below) {
        // In a view 100 high, a row from 90 to 109 needs min(90, 10) = 10 and then ends at 99. For
        // a row taller than the view the minimum is its top, so its start is what shows.
        value += std::min(rect.top(), rect.bottom() - area.height() + 1);
    } else if (hint == PositionAtCenter) {
        value += rect.top() - (area.height() - rect.height()) / 2;
    }
    verticalScrollBar()->setValue(value);
}

void UniformListView::doItemsLayout()
{
    // Nothing to lay out: only the rows' height is asked again (the delegate's font may have changed).
    m_rowHeight = 0;
    // The base call goes on to updateGeometries(), which measures the row again, so the reset has
    // to come first.
    QAbstractItemView::doItemsLayout();
}

void UniformListView::updateGeometries()
{
    const qint64 content = qint64(rowCount()) * rowHeight();
    const int shown = viewport()->height();
    verticalScrollBar()->setSingleStep(rowHeight());
    verticalScrollBar()->setPageStep(shown);
    // 1000 rows of 20 in a view 400 high scroll up to 19600; a list shorter than the view gets 0
    // and does not scroll.
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(content - shown, 0, INT_MAX)));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

QModelIndex UniformListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    // Without a usable current row, whichever key was pressed leads to the first row.
    if (!isRow(current)) {
        return rowIndex(0);
    }
    const int page = std::max(1, viewport()->height() / rowHeight());
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        // One column: nothing beside the row.
        break;
    }
    // Moves stop at the ends and do not wrap: from row 3, a page of 10 up gives -7 and so row 0.
    return rowIndex(std::clamp(row, 0, rows - 1));
}

int UniformListView::horizontalOffset() const
{
    return 0;
}

int UniformListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool UniformListView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void UniformListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (selectionModel() == nullptr) {
        return;
    }
    const QRect area = rect.normalized();
    const qint64 rows = rowCount();
    const qint64 first = std::max<qint64>(0, rowAtY(area.top()));
    const qint64 last = std::min(rows - 1, rowAtY(area.bottom()));
    if (first > last || area.right() < 0 || area.left() >= viewport()->width()) {
        // An empty selection still carries the command, so a drag over blank space can clear what
        // was selected.
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    selectionModel()->select(QItemSelection(rowIndex(int(first)), rowIndex(int(last))), command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        // Skips ranges that lie under another parent or do not span the shown column.
        if (range.parent() != rootIndex() || range.left() > modelColumn() || range.right() < modelColumn()) {
            continue;
        }
        region += rowsRect(range.top(), range.bottom()).intersected(area);
    }
    return region;
}

void UniformListView::scrollContentsBy(int dx, int dy)
{
    // The rows' places follow from the scroll bar's value, so a scroll needs no more than a
    // repaint.
    QAbstractItemView::scrollContentsBy(dx, dy);
}

void UniformListView::paintEvent(QPaintEvent *event)
{
    // Comes before anything is measured, as a pending layout may change the row height.
    executeDelayedItemsLayout();
    const qint64 rows = rowCount();
    if (rows == 0) {
        return;
    }
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    // Only rows touching the area are drawn, so the cost follows the view and not the model. For
    // an area below the last row, first exceeds last and the loop does not run.
    const int first = int(std::max<qint64>(0, rowAtY(area.top())));
    const int last = int(std::min(rows - 1, rowAtY(area.bottom())));
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = state.testFlag(QStyle::State_Enabled);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        option.rect = rowsRect(row, row);
        // Started afresh for each row, or the selected and focus flags of one would carry over to
        // the next.
        option.state = state;
        if (selectionModel() != nullptr && selectionModel()->isSelected(index)) {
            option.state |= QStyle::State_Selected;
        }
        if (enabled) {
            option.palette.setCurrentColorGroup(state.testFlag(QStyle::State_Active) ? QPalette::Normal
                                                                                      : QPalette::Inactive);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState) {
                option.state |= QStyle::State_Editing;
            }
        }
        option.state.setFlag(QStyle::State_MouseOver, index == m_hover);
        option.features.setFlag(QStyleOptionViewItem::Alternate, alternatingRowColors() && row % 2 == 1);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool UniformListView::viewportEvent(QEvent *event)
{
    // The row under the pointer, which the base class keeps to itself, for painting it hovered.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // A point beside or below the rows gives an invalid index, which matches no row in
        // paintEvent().
        m_hover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_hover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void UniformListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
#if QT_CONFIG(accessibility)
    // Announced only while the list has the focus, so a current row changed from code does not
    // draw a reader away from where the user is.
    if (hasFocus()) {
        tellAssistiveTools(this, QAccessible::Focus, current);
    }
#endif
    QAbstractItemView::currentChanged(current, previous);
}

void UniformListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
#if QT_CONFIG(accessibility)
    // Only the first row of the first range is announced.
    tellAssistiveTools(this, QAccessible::SelectionAdd,
                       selected.isEmpty() ? QModelIndex() : QModelIndex(selected.first().topLeft()));
    tellAssistiveTools(this, QAccessible::SelectionRemove,
                       deselected.isEmpty() ? QModelIndex() : QModelIndex(deselected.first().topLeft()));
#endif
    // Goes past QListView, whose own version would announce the selection a second time.
    QAbstractItemView::selectionChanged(selected, deselected);
}
