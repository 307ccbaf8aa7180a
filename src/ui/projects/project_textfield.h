#pragma once

#include "ui/widgets/form.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// A labelled, framed text field of the project forms: one line, or growing with its text up to maxLines.
// Enter moves on to the next field, as in the survey forms (names and questions are one-line texts).
class ProjectTextField final : public QWidget, public FormField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectTextField)

public:
    ProjectTextField(const QString &name, const QString &label, const QString &hint, Validator validator,
                     int maxLines = 1, QWidget *parent = nullptr);

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;
    void setErrorText(const QString &error) override;
    void focusField() override;

    QString text() const;
    QString errorText() const;
    QWidget *editor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    int m_maxLines;
    QLabel *m_label;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_error;
};
