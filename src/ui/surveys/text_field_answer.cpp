#include "ui/surveys/text_field_answer.h"

#include "core/visible_text.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

TextFieldAnswer::TextFieldAnswer(const QString &name, const QString &label, Validator validator, QWidget *parent)
    : QWidget(parent)
    , FormField(name, std::move(validator))
    , m_label(new QLabel(label, this))
    , m_box(new QVBoxLayout)
    , m_edit(new QPlainTextEdit(this))
    , m_error(new QLabel(this))
{
    setObjectName(name + u"Field"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_box->setContentsMargins(14, 10, 10, 8);
    m_box->setSpacing(2);
    column->addLayout(m_box);

    m_label->setObjectName(u"fieldLabel"_s);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Theme::font(14, QFont::Medium));
    m_label->setBuddy(m_edit);
    m_box->addWidget(m_label);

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
    m_box->addWidget(m_edit);
    setFocusProxy(m_edit);

    m_error->setProperty("role", u"fieldError"_s);
    m_error->setObjectName(u"errorLabel"_s);
    m_error->hide();
    column->addWidget(m_error);

    connect(m_edit, &QPlainTextEdit::textChanged, this, &TextFieldAnswer::fitHeight);
    refreshLook();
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

void TextFieldAnswer::setErrorText(const QString &error)
{
    m_hasError = !error.isEmpty();
    m_error->setText(error);
    m_error->setVisible(m_hasError);
    update();
}

QString TextFieldAnswer::errorText() const
{
    return m_hasError ? m_error->text() : QString();
}

void TextFieldAnswer::focusField()
{
    focusAndReveal(m_edit);
}

void TextFieldAnswer::setLabel(const QString &label)
{
    m_label->setText(visibleText(label));
    m_edit->setAccessibleName(label);
}

QString TextFieldAnswer::label() const
{
    return m_label->text();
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

void TextFieldAnswer::refreshLook()
{
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, m_edit->hasFocus() ? Theme::primary : Theme::darkGrey);
    m_label->setPalette(pal);
    update();
}

bool TextFieldAnswer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        refreshLook();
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
    paintFieldBox(painter, m_box->geometry(), m_edit->hasFocus(), m_hasError);
}

