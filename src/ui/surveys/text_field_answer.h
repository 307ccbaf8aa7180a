#pragma once

#include "ui/widgets/form.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// One open question: a framed, filled text box with the question as its label and an empty hint. It shows
// one line and grows with its text up to three, then scrolls. Tab leaves it; Enter starts a new line.
class TextFieldAnswer final : public QWidget, public FormField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextFieldAnswer)

public:
    static constexpr int kMaxLines = 3;

    TextFieldAnswer(const QString &name, const QString &label, Validator validator, QWidget *parent = nullptr);

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;
    void setErrorText(const QString &error) override;
    void focusField() override;

    void setLabel(const QString &label);
    QString label() const;
    QString text() const;
    QString errorText() const;
    QPlainTextEdit *editor() const { return m_edit; }
    // Lines the box shows now, 1 to kMaxLines.
    int shownLines() const { return m_shownLines; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitHeight();
    void refreshLook();

    QLabel *m_label;
    QVBoxLayout *m_box;
    QPlainTextEdit *m_edit;
    QLabel *m_error;
    bool m_hasError = false;
    int m_shownLines = 1;
};
