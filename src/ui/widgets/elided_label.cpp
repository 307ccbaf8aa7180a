/*
 * Keeps the whole text in m_text and hands QLabel only the part that fits, so a label that widens
 * again can show more of it.
 */
#include "ui/widgets/elided_label.h"

#include "core/visible_text.h"

#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    m_text = visibleText(text);
    setToolTip(text);
    updateElision();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout shrink the label below its text.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateElision();
}

void ElidedLabel::updateElision()
{
    QLabel::setText(fontMetrics().elidedText(m_text, Qt::ElideRight, qMax(0, width())));
}
