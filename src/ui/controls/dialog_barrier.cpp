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

QDialog *DialogBarrier::dialog() const
{
    return qobject_cast<QDialog *>(m_dialog.data());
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
    QDialog *const current = dialog();
    if (current == nullptr) {
        return;
    }
    QTimer::singleShot(0, current, [dialog = QPointer<QDialog>(current)] {
        if (dialog != nullptr && dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
        }
    });
}

bool DialogBarrier::eventFilter(QObject *watched, QEvent *event)
{
    QDialog *const dialog = this->dialog();
    if (dialog == nullptr || !dialog->isVisible() || !watched->isWidgetType()) {
        return false;
    }
    auto *widget = static_cast<QWidget *>(watched);
    if (watched == dialog && event->type() == QEvent::Show) {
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
        dialog->reject();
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
