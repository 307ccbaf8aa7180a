/*
 * Builds small preset widgets: a flat set of free functions that keep no state. Each one returns a
 * widget created under the given parent, so Qt's parent ownership deletes it.
 */
#include "ui/controls/widgets.h"

#include "ui/frame/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Widgets {

QToolButton *iconButton(const QString &iconName, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // A dynamic property, which style sheets can select on.
    button->setProperty("role", u"icon"_s);
    button->setIcon(Theme::icon(iconName));
    button->setIconSize({24, 24});
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *centredColumn(QWidget *content, int maxWidth, QWidget *parent)
{
    auto *wrapper = new QWidget(parent);
    auto *row = new QHBoxLayout(wrapper);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    content->setMaximumWidth(maxWidth);
    // The stretch of 1000 against 1 and 1 gives the content nearly all the width until it reaches
    // its maximum; the side stretches then share the rest. With maxWidth 600 in a 1000 pixel
    // wrapper, about 200 remain on each side.
    row->addWidget(content, 1000);
    row->addStretch(1);
    return wrapper;
}

QWidget *separator(int thickness, int maxWidth, int bandHeight, QWidget *parent)
{
    auto *band = new QWidget(parent);
    band->setFixedHeight(bandHeight);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame(band);
    line->setObjectName(u"separatorLine"_s);
    line->setFixedHeight(thickness);
    line->setMaximumWidth(maxWidth);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addStretch(1);
    row->addWidget(line, 1000, Qt::AlignVCenter);
    row->addStretch(1);
    return band;
}

QLabel *label(const QString &text, const QFont &font, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(true);
    // Without this, QLabel guesses the format and text containing tags could be rendered as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace Widgets
