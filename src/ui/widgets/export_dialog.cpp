/*
 * Lays a child widget over the whole window and offers a column of buttons in a centred panel,
 * with the outcome reported through chosen(). The constructor builds, places and shows it at once,
 * so there is no separate open step. Clicking an entry emits its index and leaves the panel up;
 * closing goes through dismiss(), whether "Cancelar", Escape, an outside click or the anchor's
 * destruction asks for it. An event filter on the window keeps the size in step, and one on the
 * application holds the focus inside.
 */
#include "ui/widgets/export_dialog.h"

#include "ui/theme/theme.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ExportDialog::ExportDialog(QWidget *anchor, const QString &title, const QList<Entry> &entries)
    : QWidget(anchor->window())
{
    setObjectName(u"exportDialog"_s);
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);

    m_panel = new QFrame(this);
    m_panel->setObjectName(u"exportPanel"_s);
    m_panel->setAutoFillBackground(true);
    const QString hover = Theme::cssRgba(Theme::primary, 0.08);
    m_panel->setStyleSheet(
        u"QFrame#exportPanel { background: %1; border-radius: 16px; }"
        "QPushButton[role=\"exportEntry\"] { background: transparent; border: none; border-radius: 8px;"
        " text-align: left; padding: 12px 16px; font-size: 15px; color: %2; }"
        "QPushButton[role=\"exportEntry\"]:hover, QPushButton[role=\"exportEntry\"]:focus { background: %3; }"
        "QPushButton[role=\"exportEntry\"]:disabled { color: %4; }"_s.arg(Theme::surface.name(), Theme::nearBlack.name(),
                                                                         hover, Theme::grey.name()));
    m_panel->setMinimumWidth(300);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(4);
    auto *heading = new QLabel(title, m_panel);
    heading->setObjectName(u"exportTitle"_s);
    heading->setFont(Theme::font(20));
    column->addWidget(heading);
    column->addSpacing(8);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto *entry = new QPushButton(Theme::icon(entries[i].icon, Theme::primary), entries[i].text, m_panel);
        entry->setObjectName(entries[i].objectName);
        entry->setProperty("role", u"exportEntry"_s);
        entry->setIconSize(QSize(24, 24));
        entry->setAutoDefault(false);
        entry->setCursor(Qt::PointingHandCursor);
        column->addWidget(entry);
        m_entries.append(entry);
        // The index is the position in entries, so the first one reports 0. A click neither hides
        // the panel nor sets m_closed, and a later dismiss() still reports -1.
        connect(entry, &QPushButton::clicked, this, [this, i] { Q_EMIT chosen(int(i)); });
    }
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancelar"_s, m_panel);
    m_cancel->setObjectName(u"cancelButton"_s);
    m_cancel->setProperty("role", u"text"_s);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ExportDialog::dismiss);

    connect(anchor, &QObject::destroyed, this, &ExportDialog::dismiss);
    parentWidget()->installEventFilter(this);
    // Focus events go to the widget concerned, not to this one, so it takes a filter on the
    // application to see the focus land outside the panel.
    qApp->installEventFilter(this);

    setGeometry(parentWidget()->rect());
    // The panel takes its size from its contents first, as the centring needs it: 300 by 260 in a
    // 1000 by 700 window lands at (350, 220).
    m_panel->adjustSize();
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
    show();
    raise();
    if (!m_entries.isEmpty()) {
        m_entries.first()->setFocus();
    }
}

ExportDialog::~ExportDialog() = default;

void ExportDialog::setBusy(bool busy)
{
    // Entries are enabled again before one of them takes the focus, since a disabled widget
    // cannot. While busy the focus waits on "Cancelar", which stays usable.
    for (QPushButton *entry : std::as_const(m_entries)) {
        entry->setEnabled(!busy);
    }
    if (busy) {
        m_cancel->setFocus();
    } else if (!m_entries.isEmpty()) {
        m_entries.first()->setFocus();
    }
}

void ExportDialog::dismiss()
{
    if (m_closed) {
        return;
    }
    // Set before the signal goes out, so a second call made by a receiver of chosen(-1) returns at
    // once. The object is hidden here, not deleted.
    m_closed = true;
    qApp->removeEventFilter(this);
    hide();
    Q_EMIT chosen(-1);
}

QRect ExportDialog::panelGeometry() const
{
    return m_panel->geometry();
}

bool ExportDialog::event(QEvent *event)
{
    // The window's own shortcuts do not reach past an open dialog; Escape closes it instead.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool ExportDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
    } else if (event->type() == QEvent::FocusIn && !m_closed && isVisible()) {
        // Focus stays inside the panel, as in a modal dialog.
        auto *widget = qobject_cast<QWidget *>(watched);
        // Widgets of other windows and the message bar may take the focus.
        if (widget && widget->window() == window() && widget != this && !isAncestorOf(widget)
            && !widget->inherits("MessageBar")) {
            // Queued so that the focus change under way ends first; m_closed is read again because
            // the dialog may be dismissed in between.
            QMetaObject::invokeMethod(this, [this] {
                if (!m_closed) {
                    (m_entries.isEmpty() || !m_entries.first()->isEnabled() ? static_cast<QWidget *>(m_cancel)
                                                                              : m_entries.first())
                        ->setFocus();
                }
            }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExportDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExportDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
    // Accepted in both cases, so the press does not travel on to the window beneath.
    event->accept();
}

void ExportDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::backdrop);
}
