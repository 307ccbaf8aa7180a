/*
 * Builds the ready-set buttons, labels, rows, pages and menu entries that screens and dialogs are
 * put together from. A function either returns a new object or sets up one it is given, and
 * ownership follows Qt's parent tree, so a result made without a parent belongs to the caller
 * until it is placed. Two event filters carry behaviour on after a call returns: one is shared by
 * the icon buttons and lives with the application object, the other is made for one combo box and
 * goes with it.
 */
#include "ui/widgets/widgets.h"

#include "core/visible_text.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Hover follows enter and leave events, and none come while a pop-up holds the pointer: a button whose menu
// closed with the pointer elsewhere kept its hover circle until the pointer crossed it again. So once any
// pop-up has closed, each icon button drops its hover unless the pointer really is on it.
class HoverFollowsPointer final : public QObject
{
public:
    // The first call creates the one filter and installs it on the application, so the application
    // object must exist by then; later calls only add their button.
    static void track(QToolButton *button)
    {
        static HoverFollowsPointer *instance = [] {
            auto *created = new HoverFollowsPointer(qApp);
            qApp->installEventFilter(created);
            return created;
        }();
        // A QPointer turns null when its button is destroyed. Clearing those here keeps the list
        // from growing as screens come and go.
        instance->m_buttons.removeAll(nullptr);
        instance->m_buttons.append(button);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->windowType() == Qt::Popup) {
            // The hide event arrives while the pop-up is still closing, so the check waits for the
            // next turn of the event loop, when the active pop-up and the pointer can be asked
            // reliably.
            QTimer::singleShot(0, this, &HoverFollowsPointer::sync);
        }
        // The filter only watches: returning false lets the event reach its widget as usual.
        return false;
    }

private:
    using QObject::QObject;

    void sync()
    {
        if (QApplication::activePopupWidget() != nullptr) {
            return; // another pop-up took over; its closing syncs again
        }
        const QPoint pointer = QCursor::pos();
        for (const QPointer<QToolButton> &button : std::as_const(m_buttons)) {
            if (button != nullptr && button->underMouse()
                && !button->rect().contains(button->mapFromGlobal(pointer))) {
                // underMouse() reads this attribute, and no leave event will come to clear it. The
                // repaint then draws the button without its hover.
                button->setAttribute(Qt::WA_UnderMouse, false);
                button->update();
            }
        }
    }

    QList<QPointer<QToolButton>> m_buttons;
};

} // namespace

namespace Widgets {

QToolButton *iconButton(const QString &iconName, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setProperty("role", u"icon"_s);
    button->setIcon(Theme::icon(iconName));
    button->setIconSize({24, 24});
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    HoverFollowsPointer::track(button);
    return button;
}

QWidget *centredColumn(QWidget *content, int maxWidth, QWidget *parent)
{
    auto *wrapper = new QWidget(parent);
    auto *row = new QHBoxLayout(wrapper);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    content->setMaximumWidth(maxWidth);
    // The large stretch gives the content nearly all the width until its maximum stops it, and the
    // side stretches share the rest. With a maximum of 800, an area 1200 wide leaves 200 on each
    // side.
    row->addWidget(content, 1000);
    row->addStretch(1);
    return wrapper;
}

QWidget *separator(int thickness, int maxWidth, int bandHeight, QWidget *parent)
{
    auto *band = new QWidget(parent);
    band->setFixedHeight(bandHeight);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame(band);
    line->setObjectName(u"separatorLine"_s);
    line->setFixedHeight(thickness);
    line->setMaximumWidth(maxWidth);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addStretch(1);
    row->addWidget(line, 1000, Qt::AlignVCenter);
    row->addStretch(1);
    return band;
}

QLabel *label(const QString &text, const QFont &font, QWidget *parent)
{
    auto *l = new QLabel(visibleText(text), parent);
    l->setFont(font);
    l->setWordWrap(true);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as typed.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QScrollArea *pageScroll(const QString &objectName, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    if (!objectName.isEmpty()) {
        scroll->setObjectName(objectName);
    }
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

ScrollingPage scrollingPage(QWidget *screen, const QString &scrollName, int sideMargin)
{
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = pageScroll(scrollName, screen);
    outer->addWidget(scroll);
    // Made without a parent because setWidget() below hands it to the scroll area, which then
    // deletes it.
    auto *content = new CentredColumn(Theme::kContentWidth, sideMargin);
    content->setObjectName(u"screenBody"_s);
    scroll->setWidget(content);
    return {scroll, content->column()};
}

QWidget *loadingPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"loadingIndicator"_s);
    // An equal minimum and maximum of 0 puts QProgressBar in its busy state, with no percentage to
    // show.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(200);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
}

QPixmap transparentPixmap(QSize size, qreal ratio)
{
    // The pixmap is allocated in device pixels: 24 by 24 at ratio 1.5 gives 36 by 36, still drawn
    // as 24 by 24 once the ratio is set.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so it must be cleared before anyone paints on part of
    // it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPushButton *dialogButton(const QString &text, const QString &objectName, const QString &role, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("role", role);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and would take Enter
    // when focused.
    button->setAutoDefault(false);
    return button;
}

QVBoxLayout *dialogColumn(QDialog *dialog, const QString &title, const QMargins &margins, int spacing)
{
    dialog->setWindowTitle(title);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    auto *heading = new QLabel(title, dialog);
    heading->setFont(Theme::font(20));
    column->addWidget(heading);
    return column;
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons, int spacing)
{
    // The row has no parent yet; adding it to another layout gives it, and the buttons in it,
    // their owner.
    auto *row = new QHBoxLayout;
    if (spacing >= 0) {
        row->setSpacing(spacing);
    }
    row->addStretch(1);
    for (QWidget *button : buttons) {
        row->addWidget(button);
    }
    return row;
}

QAction *menuEntry(QMenu *menu, const QString &value, const QString &label, const QIcon &icon)
{
    QAction *action = menu->addAction(icon, label);
    action->setData(value);
    QString name;
    // The first word stays as it is and later ones get a capital; empty parts are skipped. So
    // "open__file" gives "open", then "openFile", and the name "openFileAction".
    for (const QString &word : value.split(u'_', Qt::SkipEmptyParts)) {
        name += name.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
    }
    action->setObjectName(name + u"Action"_s);
    return action;
}

namespace {

// Claims Escape for the list it watches, so no shortcut of the window takes it first.
class EscapeKeeper final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Accepting the override tells Qt to deliver Escape as an ordinary key press, which
            // the list then handles, instead of matching it to a shortcut.
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepEscapeInPopup(QComboBox *box)
{
    // The filter sits on the view the box has now, so a box with its own view must be given it
    // before this call.
    box->view()->installEventFilter(new EscapeKeeper(box));
}

} // namespace Widgets
