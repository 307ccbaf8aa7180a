#pragma once

#include "ui/widgets/form.h"

#include <QMargins>
#include <QWidget>

class QLabel;
class QPainter;
class QVBoxLayout;

// What both kinds of survey question share: a framed, filled box with the question as its label above the answer,
// and under the box the line that shows the answer's error. The label turns the primary colour while the answer
// has the keyboard.
class QuestionBox : public QWidget, public FormField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionBox)

public:
    void setErrorText(const QString &error) override;
    QString errorText() const;
    QString label() const;

protected:
    // The label is named labelName; the box's inner margins and spacing are the kind's own. The kind adds its
    // answer to box() below the label.
    QuestionBox(const QString &name, const QString &label, const QString &labelName, const QMargins &boxMargins,
                int boxSpacing, Validator validator, QWidget *parent);

    QLabel *labelWidget() const { return m_label; }
    QVBoxLayout *box() const { return m_box; }
    // Shows the question's new text; the accessible name is the kind's to set, on whatever takes the keyboard.
    void setLabelText(const QString &label);
    // The label's colour for whether the answer has the keyboard.
    void showFocus(bool focused);
    void paintBox(QPainter &painter, bool focused) const;

private:
    QLabel *m_label;
    QVBoxLayout *m_box;
    QLabel *m_error;
    bool m_hasError = false;
};
