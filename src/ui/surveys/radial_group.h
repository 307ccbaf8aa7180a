#pragma once

#include "ui/surveys/question_box.h"

#include <QList>
#include <QPair>

class QBoxLayout;
class QButtonGroup;
class QRadioButton;

// One closed question: a framed, filled box with the question as its label and one radio button per
// option. The value is the chosen option's code, none until one is chosen. The whole group is a single
// stop for Tab; inside it the arrow keys move the choice and a digit chooses the option of that code.
class RadialGroup final : public QuestionBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RadialGroup)

public:
    using Option = QPair<int, QString>; // answer code, option label

    RadialGroup(const QString &name, const QString &label, const QList<Option> &options, Qt::Orientation orientation,
                Validator validator, QWidget *parent = nullptr);

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;
    void focusField() override;

    void setLabel(const QString &label);
    Qt::Orientation orientation() const { return m_orientation; }
    QList<QRadioButton *> buttons() const { return m_buttons; }

Q_SIGNALS:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int chosenIndex() const;
    void choose(int index);

    Qt::Orientation m_orientation;
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};
