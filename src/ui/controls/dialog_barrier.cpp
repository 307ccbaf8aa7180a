#include "ui/controls/dialog_barrier.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

DialogBarrier::DialogBarrier(QDialog *dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
}

void DialogBarrier::install(QDialog *dialog)
{
    dialog->setModal(false);
    dialog->setWindowModality(Qt::NonModal);
    qApp->installEventFilter(new DialogBarrier(dialog));
}

bool DialogBarrier::belongsToDialog(const QObject *object) const
{
    // Parents, not windows: the dialog's own pop-ups (a field's context menu) are windows of their own.
    for (const QObject *o = object; o != nullptr; o = o->parent()) {
        if (o == m_dialog) {
            return true;
        }
    }
    return false;
}

bool DialogBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (m_dialog == nullptr || !m_dialog->isVisible() || !watched->isWidgetType()) {
        return false;
    }
    auto *widget = static_cast<QWidget *>(watched);
    if (belongsToDialog(widget)) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // An open pop-up takes this click to close itself; only a plain click outside cancels the dialog.
        if (QApplication::activePopupWidget() != nullptr) {
            return false;
        }
        m_dialog->reject();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return QApplication::activePopupWidget() == nullptr;
    case QEvent::WindowActivate:
        if (widget->isWindow()) {
            // Back to the dialog, as with a modal one.
            QTimer::singleShot(0, m_dialog, [dialog = m_dialog] {
                if (dialog != nullptr && dialog->isVisible()) {
                    dialog->activateWindow();
                    dialog->raise();
                }
            });
        }
        return false;
    default:
        return false;
    }
}
