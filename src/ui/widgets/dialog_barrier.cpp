#include "ui/widgets/dialog_barrier.h"

#include "ui/widgets/dialog_backdrop.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QTimer>

DialogBarrier::DialogBarrier(QDialog *dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
    // The keyboard's owner when it is in the window the dialog opens over; otherwise (that window is not the
    // active one) the widget that window gives the keyboard to when it is.
    QWidget *focus = QApplication::focusWidget();
    if (QWidget *parent = dialog->parentWidget(); parent != nullptr
        && (focus == nullptr || focus->window() != parent->window())) {
        focus = parent->window()->focusWidget();
    }
    m_previousFocus = focus;
    if (QWidget *parent = dialog->parentWidget(); parent != nullptr) {
        m_backdrop = new DialogBackdrop(parent->window());
    }
    connect(dialog, &QDialog::finished, this, &DialogBarrier::giveKeyboardBack);
}

DialogBarrier::~DialogBarrier()
{
    delete m_backdrop.data();
}

void DialogBarrier::giveKeyboardBack()
{
    if (m_backdrop != nullptr) {
        m_backdrop->hide();
    }
    if (m_dialog != nullptr && m_dialog->parentWidget() != nullptr) {
        m_dialog->parentWidget()->window()->activateWindow();
    }
    if (QWidget *back = m_previousFocus; back != nullptr && back->isVisible() && !belongsToDialog(back)) {
        back->setFocus(Qt::OtherFocusReason);
    }
}

void DialogBarrier::install(QDialog *dialog)
{
    dialog->setModal(false);
    dialog->setWindowModality(Qt::NonModal);
    qApp->installEventFilter(new DialogBarrier(dialog));
}

void DialogBarrier::fitToWindow(QDialog *dialog, int minWidth, std::function<void(int room)> beforeSizing)
{
    auto *barrier = dialog->findChild<DialogBarrier *>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(barrier != nullptr);
    if (barrier == nullptr) {
        return;
    }
    barrier->m_minWidth = minWidth;
    barrier->m_beforeSizing = std::move(beforeSizing);
    barrier->fit(dialog->isVisible());
}

void DialogBarrier::fit(bool keepTop)
{
    QDialog *open = dialog();
    if (open == nullptr || m_minWidth < 0) {
        return;
    }
    QWidget *window = open->parentWidget() != nullptr ? open->parentWidget()->window() : nullptr;
    const int windowWidth = window != nullptr ? window->width() : open->screen()->availableGeometry().width();
    const int room = qMax(windowWidth - 2 * kWindowMargin, 1);
    if (m_beforeSizing) {
        m_beforeSizing(room);
    }
    const int least = qMin(m_minWidth, room);
    open->ensurePolished(); // sizes as styled
    open->setMinimumWidth(least);
    QLayout *layout = open->layout();
    if (layout != nullptr) {
        layout->invalidate();
        layout->activate();
    }
    const int width = qBound(least, open->sizeHint().width(), room);
    int height = open->sizeHint().height();
    if (layout != nullptr) {
        // No taller than the window, as long as its content can shrink (a long list scrolls inside the dialog).
        const int windowHeight = window != nullptr ? window->height() : open->screen()->availableGeometry().height();
        const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
        height = qMax(layout->totalMinimumSize().height(), qMin(wanted, windowHeight - 2 * kWindowMargin));
    }
    open->resize(width, height);
    if (open->isVisible() && window != nullptr) {
        // Kept centred over the window it belongs to, or, grown by its own content, with its top where it was
        // unless its bottom would then leave the window.
        const QPoint centre = window->mapToGlobal(window->rect().center());
        QPoint topLeft = centre - QPoint(width / 2, height / 2);
        if (keepTop) {
            const int highest = window->mapToGlobal(QPoint(0, kWindowMargin)).y();
            const int lowest = window->mapToGlobal(QPoint(0, window->height() - kWindowMargin)).y() - height;
            topLeft.setY(qMax(highest, qMin(open->y(), lowest)));
        }
        open->move(topLeft);
    }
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

QDialog *DialogBarrier::dialog() const
{
    return qobject_cast<QDialog *>(m_dialog.data());
}

void DialogBarrier::bringDialogForward()
{
    // As with a modal dialog, the keyboard goes to the dialog, also when another window had it.
    QTimer::singleShot(0, this, [this] {
        if (QDialog *open = dialog(); open != nullptr && open->isVisible()) {
            open->raise();
            open->activateWindow();
        }
    });
}

bool DialogBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog && m_backdrop != nullptr && event->type() == QEvent::Hide) {
        m_backdrop->hide();
    }
    QDialog *open = dialog();
    if (open == nullptr || !open->isVisible() || !watched->isWidgetType()) {
        return false;
    }
    auto *widget = static_cast<QWidget *>(watched);
    if (watched == open && event->type() == QEvent::Show) {
        // Centred over the window once shown: the toolkit places a new dialog from the height it had before
        // its first layout, and keeps a tall one clear of the screen's top edge rather than centred.
        fit();
        if (m_backdrop != nullptr) {
            m_backdrop->cover();
        }
        bringDialogForward();
    }
    if (event->type() == QEvent::Resize && open->parentWidget() != nullptr && watched == open->parentWidget()->window()) {
        fit();
        if (m_backdrop != nullptr) {
            m_backdrop->cover();
        }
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
        open->reject();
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
