#include "ui/surveys/text_field_answer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

TextFieldAnswer::TextFieldAnswer(const QString &name, const QString &label, Validator validator, QWidget *parent)
    : QuestionBox(name, label, u"fieldLabel"_s, QMargins(14, 10, 10, 8), 2, std::move(validator), parent)
    , m_edit(new QPlainTextEdit(this))
{
    labelWidget()->setBuddy(m_edit);

    // The box around the editor is painted here, so the editor itself is bare.
    m_edit->setObjectName(u"answerEdit"_s);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setPlaceholderText(QString());
    m_edit->setAccessibleName(label);
    m_edit->setTabChangesFocus(true);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->document()->setDocumentMargin(2);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setStyleSheet(u"QPlainTextEdit#answerEdit { background: transparent; border: none; }"_s);
    m_edit->installEventFilter(this);
    box()->addWidget(m_edit);
    setFocusProxy(m_edit);

    connect(m_edit, &QPlainTextEdit::textChanged, this, &TextFieldAnswer::fitHeight);
    fitHeight();
}

QString TextFieldAnswer::text() const
{
    return m_edit->toPlainText();
}

QVariant TextFieldAnswer::fieldValue() const
{
    return text();
}

void TextFieldAnswer::setFieldValue(const QVariant &value)
{
    m_edit->setPlainText(value.toString());
}

void TextFieldAnswer::focusField()
{
    focusAndReveal(m_edit);
}

void TextFieldAnswer::setLabel(const QString &label)
{
    setLabelText(label);
    m_edit->setAccessibleName(label);
}

void TextFieldAnswer::fitHeight()
{
    // Count the lines the text wraps to at the editor's width: one when empty, at most three.
    const QFontMetricsF metrics(m_edit->font());
    const qreal margin = m_edit->document()->documentMargin();
    // The editor's own width, not its viewport's: the viewport follows only after the editor's resize.
    const QScrollBar *bar = m_edit->verticalScrollBar();
    const int barWidth = bar->isVisibleTo(m_edit) ? bar->sizeHint().width() : 0;
    const qreal width = qMax<qreal>(40, m_edit->contentsRect().width() - barWidth - 2 * margin);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString &paragraph : m_edit->toPlainText().split(u'\n')) {
        QTextLayout layout(paragraph, m_edit->font());
        layout.setTextOption(option);
        layout.beginLayout();
        int paragraphLines = 0;
        // Past the most lines shown the count no longer matters: a long pasted text is not laid out whole.
        while (lines + paragraphLines <= kMaxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            ++paragraphLines;
        }
        layout.endLayout();
        lines += qMax(1, paragraphLines);
        if (lines > kMaxLines) {
            break;
        }
    }
    m_shownLines = qBound(1, lines, kMaxLines);
    // Lines are laid out at whole pixels; a little slack keeps a full third line from asking for a scroll bar.
    const int height = m_shownLines * int(std::ceil(metrics.lineSpacing())) + int(std::ceil(2 * margin)) + 6;
    if (m_edit->height() != height || m_edit->minimumHeight() != height) {
        m_edit->setFixedHeight(height);
    }
}

bool TextFieldAnswer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        // As in every other field, Enter moves on to the next one; Shift+Enter starts a new line in the answer.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (enter && modifiers == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
        if (enter && modifiers == Qt::ShiftModifier) {
            m_edit->insertPlainText(u"\n"_s);
            return true;
        }
    }
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        showFocus(m_edit->hasFocus());
    }
    if (watched == m_edit && event->type() == QEvent::Resize) {
        fitHeight();
    }
    return QWidget::eventFilter(watched, event);
}

void TextFieldAnswer::mousePressEvent(QMouseEvent *event)
{
    // A click anywhere in the box, its label included, starts typing.
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TextFieldAnswer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, m_edit->hasFocus());
}

