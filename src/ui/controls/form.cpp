/*
 * Runs each field's validator, and reads or fills the fields as a map keyed by field name.
 */
#include "ui/controls/form.h"

using namespace Qt::StringLiterals;

std::optional<QString> requiredValidator(const QVariant &value)
{
    // Text of spaces alone counts as empty, while a number 0 passes because its text is "0".
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty()) {
        return u"Este campo es obligatorio"_s;
    }
    return std::nullopt;
}

bool Form::validate()
{
    FormField *firstFailing = nullptr;
    // No early exit: each field gets its own message, and an empty text clears the one left by an
    // earlier run.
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
        // Of two fields with the same name, the later one's value stays.
        map.insert(field->fieldName(), field->fieldValue());
    }
    return map;
}

void Form::setValues(const QVariantMap &values)
{
    for (FormField *field : m_fields) {
        // Fields the map does not name keep their present value.
        if (values.contains(field->fieldName())) {
            field->setFieldValue(values.value(field->fieldName()));
        }
    }
}
