#include "ui/surveys/radial_group.h"

#include "core/visible_text.h"
#include "ui/theme/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RadialGroup::RadialGroup(const QString &name, const QString &label, const QList<Option> &options,
                         Qt::Orientation orientation, Validator validator, QWidget *parent)
    : QWidget(parent)
    , FormField(name, std::move(validator))
    , m_orientation(orientation)
    , m_label(new QLabel(label, this))
    , m_box(new QVBoxLayout)
    , m_group(new QButtonGroup(this))
    , m_error(new QLabel(this))
{
    setObjectName(name + u"Field"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_box->setContentsMargins(14, 10, 14, 10);
    m_box->setSpacing(6);
    column->addLayout(m_box);

    m_label->setObjectName(u"groupLabel"_s);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Theme::font(14, QFont::Medium));
    m_box->addWidget(m_label);
    refreshLook();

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
        m_group->addButton(button, option.first);
        m_buttons.append(button);
        row->addWidget(button);
    }
    if (orientation == Qt::Horizontal) {
        row->addStretch(1);
    }
    m_box->addLayout(row);

    m_error->setProperty("role", u"fieldError"_s);
    m_error->setObjectName(u"errorLabel"_s);
    m_error->hide();
    column->addWidget(m_error);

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

void RadialGroup::setErrorText(const QString &error)
{
    m_hasError = !error.isEmpty();
    m_error->setText(error);
    m_error->setVisible(m_hasError);
    update();
}

QString RadialGroup::errorText() const
{
    return m_hasError ? m_error->text() : QString();
}

void RadialGroup::focusField()
{
    focusAndReveal(this);
}

void RadialGroup::setLabel(const QString &label)
{
    m_label->setText(visibleText(label));
    setAccessibleName(label);
}

QString RadialGroup::label() const
{
    return m_label->text();
}

int RadialGroup::chosenIndex() const
{
    return int(m_buttons.indexOf(qobject_cast<QRadioButton *>(m_group->checkedButton())));
}

void RadialGroup::choose(int index)
{
    if (index < 0 || index >= m_buttons.size()) {
        return;
    }
    m_buttons[index]->setChecked(true);
    update();
    Q_EMIT valueChanged();
}

void RadialGroup::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers held = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (held != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const int count = int(m_buttons.size());
    const int current = chosenIndex();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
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
        choose(current < 0 ? count - 1 : (current + count - 1) % count);
        event->accept();
        return;
    case Qt::Key_Space:
        if (current < 0) {
            choose(0);
        }
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void RadialGroup::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    refreshLook();
}

void RadialGroup::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    refreshLook();
}

QRect RadialGroup::boxRect() const
{
    return m_box->geometry();
}

void RadialGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool focused = hasFocus();
    paintFieldBox(painter, boxRect(), focused, m_hasError);
    if (focused) {
        // The option the arrow keys move from: the chosen one, or the first while none is chosen.
        const int current = qMax(0, chosenIndex());
        if (current < m_buttons.size()) {
            QColor mark = Theme::primary;
            mark.setAlphaF(0.12f);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            const QRect button = m_buttons[current]->geometry().adjusted(-6, -1, 6, 1);
            painter.drawRoundedRect(button, 8, 8);
        }
    }
}

void RadialGroup::refreshLook()
{
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, hasFocus() ? Theme::primary : Theme::darkGrey);
    m_label->setPalette(pal);
    update();
}
