/*
 * Draws each project row as a rounded card with three lines of text and a menu glyph, and gives
 * the row its size. menuRect() is shared with the code that handles clicks, so the glyph and the
 * area that reacts to it stay together.
 */
#include "ui/projects/project_delegate.h"

#include "ui/projects/project_list_model.h"
#include "ui/theme/theme.h"

#include <QPainter>

namespace {

QFont nameFont()
{
    return Theme::font(16, QFont::Medium);
}

QFont dateFont()
{
    return Theme::font(12);
}

} // namespace

ProjectDelegate::ProjectDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Expects the card's rectangle, already inset from the item's. A card from x 4 to 395 gives a menu
// area from 343 to 390.
QRect ProjectDelegate::menuRect(const QRect &row)
{
    return QRect(row.right() - kMenuWidth - 4, row.top(), kMenuWidth, row.height());
}

QSize ProjectDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The 28 covers the insets and line gaps used in paint(). With font heights 20, 16 and 15 the
    // row is 79 high: the lines start at 13, 37 and 57 and end at 72, inside a card that ends at
    // 76.
    const int height = QFontMetrics(nameFont()).height() + QFontMetrics(Theme::monoFont(13)).height()
        + QFontMetrics(dateFont()).height() + 28;
    // No width of its own: a row takes the viewport's width, whatever width the list had when it was built.
    Q_UNUSED(option);
    return {kMinimumWidth, height};
}

void ProjectDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect.adjusted(4, 3, -4, -3);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    QColor fill = Theme::surface;
    // Selection wins over hovering when both apply.
    if (selected) {
        fill = Theme::withAlpha(Theme::primary, 24);
    } else if (hovered) {
        fill = Theme::withAlpha(Theme::black, 10);
    }
    painter->setBrush(fill);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        // The keyboard's place in the list: a ring in the primary colour.
        painter->setPen(QPen(Theme::primary, 2));
        painter->drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    } else {
        painter->setPen(QPen(Theme::divider, 1));
        painter->drawRoundedRect(row, 10, 10);
    }

    // Ends the text 56 before the card's right edge, so long names are elided before they reach
    // the menu area.
    const QRect text = row.adjusted(16, 10, -(kMenuWidth + 8), -10);
    int y = text.top();
    const auto drawLine = [&](const QString &value, const QFont &font, const QColor &color) {
        painter->setFont(font);
        painter->setPen(color);
        const QFontMetrics metrics(font);
        painter->drawText(QRect(text.left(), y, text.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(value, Qt::ElideRight, text.width()));
        y += metrics.height() + 4;
    };
    drawLine(index.data(Qt::DisplayRole).toString(), nameFont(), Theme::nearBlack);
    drawLine(index.data(ProjectListModel::IdRole).toString(), Theme::monoFont(13, false), Theme::darkGrey);
    drawLine(QStringLiteral("Creado: ") + index.data(ProjectListModel::CreatedRole).toString(), dateFont(),
             Theme::grey);

    const QRect menu = menuRect(row);
    Theme::icon(QStringLiteral("more_vert"), Theme::darkGrey)
        .paint(painter, QRect(menu.center() - QPoint(12, 12), QSize(24, 24)));
    painter->restore();
}
