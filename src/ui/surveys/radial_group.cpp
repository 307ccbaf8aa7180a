/*
 * Keeps one choice among radio buttons, with the option codes as the ids of an exclusive
 * QButtonGroup. Clicks arrive through idClicked, keys through keyPressEvent and choose, and the
 * form's values through setFieldValue; a change on any of these paths is followed by a repaint and
 * valueChanged. The widget itself holds the focus and paints the mark behind the current option.
 * Values are codes while the arrow keys work on positions in m_buttons, so a code must be turned
 * into an index before choose gets it.
 */
#include "ui/surveys/radial_group.h"

#include "ui/theme/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RadialGroup::RadialGroup(const QString &name, const QString &label, const QList<Option> &options,
                         Qt::Orientation orientation, Validator validator, QWidget *parent)
    : QuestionBox(name, label, u"groupLabel"_s, QMargins(14, 10, 14, 10), 6, std::move(validator), parent)
    , m_orientation(orientation)
    , m_group(new QButtonGroup(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);

    QBoxLayout *row = nullptr;
    if (orientation == Qt::Horizontal) {
        row = new QHBoxLayout;
        row->setSpacing(28);
    } else {
        row = new QVBoxLayout;
        row->setSpacing(2);
    }
    for (const Option &option : options) {
        auto *button = new QRadioButton(option.second, this);
        button->setObjectName(u"option"_s + QString::number(option.first));
        // The group takes the focus, not each button: Tab goes from question to question.
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(28);
        // The code becomes the button's id. -1 cannot serve as a code: QButtonGroup takes it as a
        // request to pick an id itself, and checkedId gives it when nothing is checked.
        m_group->addButton(button, option.first);
        m_buttons.append(button);
        row->addWidget(button);
    }
    if (orientation == Qt::Horizontal) {
        row->addStretch(1);
    }
    box()->addLayout(row);

    // idClicked comes from clicks and not from setChecked, so choose and setFieldValue emit
    // valueChanged themselves and no second signal comes from here.
    connect(m_group, &QButtonGroup::idClicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        update();
        Q_EMIT valueChanged();
    });
}

QVariant RadialGroup::fieldValue() const
{
    const int code = m_group->checkedId();
    return code == -1 ? QVariant() : QVariant(code);
}

void RadialGroup::setFieldValue(const QVariant &value)
{
    bool ok = false;
    // ok stays false for a null value and for one that is no number, so both clear the choice, as
    // does a code without a button.
    const int code = value.isNull() ? -1 : value.toInt(&ok);
    QAbstractButton *button = ok ? m_group->button(code) : nullptr;
    if (button != nullptr) {
        button->setChecked(true);
    } else if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group never lets its last button go; clearing needs it lifted for a moment.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    update();
    Q_EMIT valueChanged();
}

void RadialGroup::focusField()
{
    focusAndReveal(this);
}

void RadialGroup::setLabel(const QString &label)
{
    setLabelText(label);
    setAccessibleName(label);
}

int RadialGroup::chosenIndex() const
{
    return int(m_buttons.indexOf(qobject_cast<QRadioButton *>(m_group->checkedButton())));
}

void RadialGroup::choose(int index)
{
    // Also covers a group without options, for which the arrow keys ask for index 0 or -1.
    if (index < 0 || index >= m_buttons.size()) {
        return;
    }
    m_buttons[index]->setChecked(true);
    update();
    Q_EMIT valueChanged();
}

void RadialGroup::keyPressEvent(QKeyEvent *event)
{
    // Keypad digits carry KeypadModifier, so it must not count as held; with Ctrl or Alt the key
    // is left to the base class.
    const Qt::KeyboardModifiers held = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (held != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const int count = int(m_buttons.size());
    const int current = chosenIndex();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        // The digit is a code, not a position: with the codes 0, 1 and 2, pressing 1 chooses the
        // second button. A digit without an option goes on to the base class.
        if (QAbstractButton *button = m_group->button(key - Qt::Key_0)) {
            choose(int(m_buttons.indexOf(static_cast<QRadioButton *>(button))));
            event->accept();
            return;
        }
    }
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        choose(current < 0 ? 0 : (current + 1) % count);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Adding count keeps the remainder from going negative: with four options, 0 goes to (0 +
        // 4 - 1) % 4 = 3.
        choose(current < 0 ? count - 1 : (current + count - 1) % count);
        event->accept();
        return;
    case Qt::Key_Space:
        if (current < 0) {
            choose(0);
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // As in the other forms' fields: Enter moves on to the next question.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            focusNextChild();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void RadialGroup::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    showFocus(hasFocus());
}

void RadialGroup::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    showFocus(hasFocus());
}

void RadialGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool focused = hasFocus();
    paintBox(painter, focused);
    if (focused) {
        // The option the arrow keys move from: the chosen one, or the first while none is chosen.
        const int current = qMax(0, chosenIndex());
        if (current < m_buttons.size()) {
            QColor mark = Theme::primary;
            mark.setAlphaF(0.12f);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            // Children are painted after their parent, so the mark lies behind the button's text.
            const QRect button = m_buttons[current]->geometry().adjusted(-6, -1, 6, 1);
            painter.drawRoundedRect(button, 8, 8);
        }
    }
}
