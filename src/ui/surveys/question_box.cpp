/*
 * Builds the frame that survey questions share: the label and the kind's answer in an inner
 * layout, the error line below it in the outer one. setErrorText keeps the error's text and the
 * m_hasError flag in step, and paintBox hands that flag on to the painting. Both setErrorText and
 * showFocus only schedule a repaint; the painting itself happens when the kind calls paintBox.
 */
#include "ui/surveys/question_box.h"

#include "core/visible_text.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QuestionBox::QuestionBox(const QString &name, const QString &label, const QString &labelName,
                         const QMargins &boxMargins, int boxSpacing, Validator validator, QWidget *parent)
    : QWidget(parent)
    , FormField(name, std::move(validator))
    , m_label(new QLabel(label, this))
    , m_box(new QVBoxLayout)
    , m_error(new QLabel(this))
{
    setObjectName(name + u"Field"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_box->setContentsMargins(boxMargins);
    m_box->setSpacing(boxSpacing);
    column->addLayout(m_box);

    m_label->setObjectName(labelName);
    m_label->setWordWrap(true);
    // Plain text, so a character such as < in a question is shown and not read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Theme::font(14, QFont::Medium));
    m_box->addWidget(m_label);
    showFocus(false);

    m_error->setProperty("role", u"fieldError"_s);
    m_error->setObjectName(u"errorLabel"_s);
    m_error->hide();
    column->addWidget(m_error);
}

void QuestionBox::setErrorText(const QString &error)
{
    m_hasError = !error.isEmpty();
    m_error->setText(error);
    m_error->setVisible(m_hasError);
    // The frame is painted by this widget and not by the error label, so it needs a repaint of its
    // own.
    update();
}

QString QuestionBox::errorText() const
{
    return m_hasError ? m_error->text() : QString();
}

QString QuestionBox::label() const
{
    return m_label->text();
}

void QuestionBox::setLabelText(const QString &label)
{
    m_label->setText(visibleText(label));
}

void QuestionBox::showFocus(bool focused)
{
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, focused ? Theme::primary : Theme::darkGrey);
    m_label->setPalette(pal);
    update();
}

void QuestionBox::paintBox(QPainter &painter, bool focused) const
{
    // m_box covers only label and answer, which leaves the error line outside the frame.
    paintFieldBox(painter, m_box->geometry(), focused, m_hasError);
}
