#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QAbstractButton;
class QPainter;
class QRectF;
class QWidget;

// A validator gives the error text for a value, or nothing when the value is acceptable.
using Validator = std::function<std::optional<QString>(const QVariant &)>;

// "Este campo es obligatorio" for an absent value, an empty text or a text of blanks only.
std::optional<QString> requiredValidator(const QVariant &value);

// Ctrl+Enter anywhere inside scope presses the button; holding the keys down does not press it again.
void addSubmitShortcut(QWidget *scope, QAbstractButton *button);
// The same for the button chosen at the moment the keys are pressed.
void addSubmitShortcut(QWidget *scope, std::function<QAbstractButton *()> button);
// Gives the widget the keyboard focus and scrolls it into view when it sits in a scroll area.
void focusAndReveal(QWidget *widget);
// The framed, filled box of a form field: a thicker primary frame while focused, a dark red one on error.
void paintFieldBox(QPainter &painter, const QRectF &box, bool focused, bool error);

// A named field of a form: its name is the record's map key.
class FormField
{
public:
    FormField(QString name, Validator validator)
        : m_name(std::move(name))
        , m_validator(std::move(validator))
    {
    }
    virtual ~FormField() = default;
    Q_DISABLE_COPY_MOVE(FormField)

    QString fieldName() const { return m_name; }
    Validator validator() const { return m_validator; }
    virtual QVariant fieldValue() const = 0;
    virtual void setFieldValue(const QVariant &value) = 0;
    virtual void setErrorText(const QString &error) = 0; // empty clears the error
    virtual void focusField() = 0;

private:
    QString m_name;
    Validator m_validator;
};

// The fields of one form: takes their values as a map, validates all, sets values from a map.
class Form final
{
public:
    void addField(FormField *field) { m_fields.append(field); }
    const QList<FormField *> &fields() const { return m_fields; }

    // Checks every field, shows each error under its field and focuses the first failing one.
    bool validate();
    QVariantMap value() const;
    void setValues(const QVariantMap &values);

private:
    QList<FormField *> m_fields;
};
