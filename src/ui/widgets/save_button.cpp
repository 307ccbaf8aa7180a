/*
 * Fixes the action button's size, font and cursor in one place and keeps it from acting as a
 * dialog's automatic default.
 */
#include "ui/widgets/save_button.h"

#include "ui/theme/theme.h"

using namespace Qt::StringLiterals;

SaveButton::SaveButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setObjectName(u"saveButton"_s);
    setProperty("role", u"raised"_s);
    setFixedWidth(180);
    setMinimumHeight(44);
    setFont(Theme::font(14, QFont::Bold));
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
}
