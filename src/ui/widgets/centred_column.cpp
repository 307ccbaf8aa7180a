#include "ui/widgets/centred_column.h"

#include <QResizeEvent>
#include <QVBoxLayout>

CentredColumn::CentredColumn(int maxWidth, int sideMargin, QWidget *parent)
    : QWidget(parent)
    , m_maxWidth(maxWidth)
    , m_sideMargin(sideMargin)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(sideMargin, 16, sideMargin, 24);
}

void CentredColumn::resizeEvent(QResizeEvent *event)
{
    // From the width the column has now, not the event's: a scroll area showing and hiding its bar can deliver
    // the resize to the narrower width after the column has been given the wider one back.
    const int side = qMax(m_sideMargin, (width() - m_maxWidth) / 2);
    const QMargins m = m_column->contentsMargins();
    if (m.left() != side) {
        m_column->setContentsMargins(side, m.top(), side, m.bottom());
    }
    QWidget::resizeEvent(event);
}
