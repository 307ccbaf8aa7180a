/*
 * Gathers what input forms share: a required check, a Ctrl+Enter shortcut, focus with scrolling,
 * the painted field frame and the Form that runs its fields. Form keeps bare pointers in the order
 * they were added and does not delete them, so the fields must live as long as the form is used.
 * Values travel as a map keyed by field name, out through value() and in through setValues(),
 * while validate() hands each field its error.
 */
#include "ui/widgets/form.h"

#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>

using namespace Qt::StringLiterals;

// Zero and false pass, since their texts "0" and "false" are not blank. A list is judged by its
// length alone, so one holding a single empty text passes too.
std::optional<QString> requiredValidator(const QVariant &value)
{
    const QString message = u"Este campo es obligatorio"_s;
    if (!value.isValid() || value.isNull()) {
        return message;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        return value.toList().isEmpty() ? std::optional<QString>(message) : std::nullopt;
    }
    if (value.toString().trimmed().isEmpty()) {
        return message;
    }
    return std::nullopt;
}

void addSubmitShortcut(QWidget *scope, QAbstractButton *button)
{
    // If the button is deleted before scope, the pointer turns null and the keys do nothing.
    addSubmitShortcut(scope, [button = QPointer<QAbstractButton>(button)] { return button.data(); });
}

void addSubmitShortcut(QWidget *scope, std::function<QAbstractButton *()> button)
{
    // Return and the keypad's Enter are different keys to Qt, hence two shortcuts.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, scope);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, scope, [button] {
            QAbstractButton *target = button();
            if (target != nullptr && target->isVisible() && target->isEnabled()) {
                target->click();
            }
        });
    }
}

void focusAndReveal(QWidget *widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    for (QWidget *up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(widget, 16, 16);
            return;
        }
    }
}

void paintFieldBox(QPainter &painter, const QRectF &box, bool focused, bool error)
{
    const qreal pen = (focused || error) ? 2.0 : 1.0;
    // A pen straddles its outline, so the box shrinks by half the pen: a frame 2 wide moves in by
    // 1 and stays inside the box.
    const QRectF inside = box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest the frame is the theme's grey, lightened to the text fields' frame.
    QColor rest = Theme::grey;
    rest.setAlphaF(0.45f);
    painter.setPen(QPen(error ? Theme::error : (focused ? Theme::primary : rest), pen));
    painter.setBrush(Theme::fieldFill);
    painter.drawRoundedRect(inside, Theme::kRadius, Theme::kRadius);
    painter.restore();
}

bool Form::validate()
{
    FormField *firstFailing = nullptr;
    // No stop at the first failure: each field must get its new error, or the empty text that
    // clears an old one.
    for (FormField *field : m_fields) {
        const Validator check = field->validator();
        const std::optional<QString> error = check ? check(field->fieldValue()) : std::nullopt;
        field->setErrorText(error.value_or(QString()));
        if (error && firstFailing == nullptr) {
            firstFailing = field;
        }
    }
    if (firstFailing != nullptr) {
        firstFailing->focusField();
        return false;
    }
    return true;
}

QVariantMap Form::value() const
{
    QVariantMap map;
    for (const FormField *field : m_fields) {
        map.insert(field->fieldName(), field->fieldValue());
    }
    return map;
}

void Form::setValues(const QVariantMap &values)
{
    for (FormField *field : m_fields) {
        // A field whose name is not in the map keeps its value.
        if (values.contains(field->fieldName())) {
            field->setFieldValue(values.value(field->fieldName()));
        }
    }
}
