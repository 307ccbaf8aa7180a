#pragma once

#include "ui/surveys/question_box.h"

class QPlainTextEdit;

// One open question: a framed, filled text box with the question as its label and an empty hint. It shows
// one line and grows with its text up to three, then scrolls. Tab and Enter leave it; Shift+Enter starts a new
// line.
class TextFieldAnswer final : public QuestionBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextFieldAnswer)

public:
    static constexpr int kMaxLines = 3;

    TextFieldAnswer(const QString &name, const QString &label, Validator validator, QWidget *parent = nullptr);

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;
    void focusField() override;

    void setLabel(const QString &label);
    QString text() const;
    QPlainTextEdit *editor() const { return m_edit; }
    // Lines the box shows now, 1 to kMaxLines.
    int shownLines() const { return m_shownLines; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitHeight();

    QPlainTextEdit *m_edit;
    int m_shownLines = 1;
};
