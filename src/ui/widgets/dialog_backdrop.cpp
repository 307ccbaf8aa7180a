/*
 * Paints one colour over its parent window. The geometry is copied in cover(), so that must be
 * called again after the window is resized.
 */
#include "ui/widgets/dialog_backdrop.h"

#include "ui/theme/theme.h"

#include <QPainter>

DialogBackdrop::DialogBackdrop(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("dialogBackdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DialogBackdrop::cover()
{
    setGeometry(parentWidget()->rect());
    show();
    raise();
    // Raised after the veil, or it would cover them too.
    for (QWidget *sibling : parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sibling->inherits("MessageBar")) {
            sibling->raise();
        }
    }
}

void DialogBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::backdrop);
}
