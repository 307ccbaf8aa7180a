/*
 * Implements a form field with a label above its editor and an error line below. The constructor
 * creates either a QLineEdit or a QPlainTextEdit, and the other pointer stays null; the remaining
 * methods choose by that, often through editor(). The multi-line editor gets a fixed height from
 * fitHeight(), recomputed whenever its text changes or the widget is resized.
 */
#include "ui/projects/project_textfield.h"

#include "ui/theme/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ProjectTextField::ProjectTextField(const QString &name, const QString &label, const QString &hint,
                                   Validator validator, int maxLines, QWidget *parent)
    : QWidget(parent)
    , FormField(name, std::move(validator))
    , m_maxLines(qMax(1, maxLines))
    , m_label(new QLabel(label, this))
    , m_error(new QLabel(this))
{
    setObjectName(name + u"Field"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label->setProperty("role", u"fieldLabel"_s);
    column->addWidget(m_label);
    // m_maxLines is at least 1, so a maxLines of 0 or less also ends up with the single-line
    // editor.
    if (m_maxLines == 1) {
        m_line = new QLineEdit(this);
        m_line->setProperty("role", u"field"_s);
        m_line->setPlaceholderText(hint);
        m_line->setAccessibleName(label);
        m_label->setBuddy(m_line);
        column->addWidget(m_line);
    } else {
        m_multi = new QPlainTextEdit(this);
        m_multi->setProperty("role", u"field"_s);
        m_multi->setPlaceholderText(hint);
        m_multi->setAccessibleName(label);
        // Tab leaves the field instead of inserting a tab character.
        m_multi->setTabChangesFocus(true);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        connect(m_multi, &QPlainTextEdit::textChanged, this, &ProjectTextField::fitHeight);
        m_label->setBuddy(m_multi);
        column->addWidget(m_multi);
        // No textChanged has fired yet, so the starting height is set by hand.
        fitHeight();
    }
    m_error->setProperty("role", u"fieldError"_s);
    m_error->setObjectName(u"errorLabel"_s);
    m_error->hide();
    column->addWidget(m_error);
    // Has to come after the branches above, since editor() is null until one of them has run.
    editor()->installEventFilter(this);
}

bool ProjectTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that bit is masked out first. Enter with
        // Shift, Ctrl or Alt isn't caught and goes on to the editor.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            focusNextChild();
            // Consuming the event keeps a plain Enter from adding a line break in the multi-line
            // editor.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *ProjectTextField::editor() const
{
    return m_line != nullptr ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

QString ProjectTextField::text() const
{
    return m_line != nullptr ? m_line->text() : m_multi->toPlainText();
}

QVariant ProjectTextField::fieldValue() const
{
    return text();
}

void ProjectTextField::setFieldValue(const QVariant &value)
{
    if (m_line != nullptr) {
        m_line->setText(value.toString());
    } else {
        m_multi->setPlainText(value.toString());
    }
}

void ProjectTextField::setErrorText(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    QWidget *edit = editor();
    edit->setProperty("error", !error.isEmpty());
    // Qt doesn't re-evaluate style sheet rules when a dynamic property changes; unpolishing and
    // polishing again applies those that depend on "error".
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
}

QString ProjectTextField::errorText() const
{
    return m_error->isVisible() ? m_error->text() : QString();
}

void ProjectTextField::focusField()
{
    editor()->setFocus(Qt::OtherFocusReason);
    // The field the keyboard goes to is brought into view, label and error line included.
    for (QWidget *w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        // Stops at the nearest enclosing scroll area; without one, only the focus changes.
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(this, 0, 16);
            break;
        }
    }
}

void ProjectTextField::fitHeight()
{
    // One line when empty, growing with the wrapped text up to the maximum, then scrolling.
    const QFontMetrics metrics(m_multi->font());
    const int docMargin = int(m_multi->document()->documentMargin());
    // The floor of 50 keeps the wrapping width usable while the viewport is still very narrow,
    // such as before layout.
    const int textWidth = qMax(50, m_multi->viewport()->width() - 2 * docMargin);
    int lines = 0;
    for (const QString &paragraph : m_multi->toPlainText().split(u'\n')) {
        // An empty paragraph is measured as a space and counts as one line. The height of 100000
        // only leaves room for wrapping.
        const QRect box = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap,
                                               paragraph.isEmpty() ? u" "_s : paragraph);
        lines += qMax(1, box.height() / metrics.lineSpacing());
    }
    lines = qBound(1, lines, m_maxLines);
    const int padding = 2 * 10 + 2 * 2 + 4; // the field's padding and focus frame, as the style sheet sets them
    // With line spacing 20, a document margin of 4 and a maximum of 3, five wrapped lines are cut
    // to 3, giving 3 * 20 + 8 + 28 = 96 pixels.
    m_multi->setFixedHeight(lines * metrics.lineSpacing() + 2 * docMargin + padding);
}

void ProjectTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes where the text wraps, and so the line count.
    if (m_multi != nullptr) {
        fitHeight();
    }
}
