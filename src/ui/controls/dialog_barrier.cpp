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

void DialogBarrier::bringDialogForward()
{
    // As with a modal dialog, the keyboard goes to the dialog, also when another window had it.
    QTimer::singleShot(0, m_dialog, [dialog = m_dialog] {
        if (dialog != nullptr && dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
        }
    });
}

bool DialogBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (m_dialog == nullptr || !m_dialog->isVisible() || !watched->isWidgetType()) {
        return false;
    }
    auto *widget = static_cast<QWidget *>(watched);
    if (watched == m_dialog && event->type() == QEvent::Show) {
        bringDialogForward();
    }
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
    case QEvent::KeyPress:
        if (QApplication::activePopupWidget() != nullptr) {
            return false;
        }
        // Typing belongs to the dialog.
        bringDialogForward();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return QApplication::activePopupWidget() == nullptr;
    case QEvent::Close:
        // The window below does not close under an open dialog.
        if (widget->isWindow()) {
            event->ignore();
            bringDialogForward();
            return true;
        }
        return false;
    case QEvent::WindowActivate:
        if (widget->isWindow()) {
            bringDialogForward();
        }
        return false;
    default:
        return false;
    }
}
