/*
 * Paints a survey row: an origin icon, a title over a subtitle, and a date at the right. Fonts,
 * their metrics and the date width are worked out once in the constructor, and the icon pixmaps
 * are kept between paints, so that drawing a row repeats little work. paint() takes its data
 * straight from SurveyListModel rather than through item roles.
 */
#include "ui/controls/survey_delegate.h"

#include "ui/controls/survey_list_model.h"
#include "ui/frame/theme.h"

#include <QPainter>

using namespace Qt::StringLiterals;

SurveyDelegate::SurveyDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_titleFont(Theme::monoFont(16, false, 0))
    , m_subtitleFont(Theme::font(14))
    , m_dateFont(Theme::font(12))
    , m_titleMetrics(m_titleFont)
    , m_subtitleMetrics(m_subtitleFont)
    , m_dateMetrics(m_dateFont)
    , m_dateWidth(m_dateMetrics.horizontalAdvance(u"00/00/0000"_s) + 4)
{
}

QIcon SurveyDelegate::originIcon(bool local)
{
    return local ? Theme::icon(u"description"_s, kLocalColour) : Theme::icon(u"cloud_upload"_s, kImportedColour);
}

const QPixmap &SurveyDelegate::iconPixmap(bool local, qreal dpr) const
{
    // Both pixmaps are rebuilt together when the device ratio changes, so one stored ratio covers
    // the pair. The returned reference points at a member that a later call with another ratio
    // overwrites.
    if (dpr != m_iconDpr) {
        const QSize size = QSize(kIconSize, kIconSize) * dpr;
        m_localIcon = originIcon(true).pixmap(size);
        m_localIcon.setDevicePixelRatio(dpr);
        m_importedIcon = originIcon(false).pixmap(size);
        m_importedIcon.setDevicePixelRatio(dpr);
        m_iconDpr = dpr;
    }
    return local ? m_localIcon : m_importedIcon;
}

QSize SurveyDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The view gives every row its full width.
    return {0, kRowHeight};
}

void SurveyDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view must use a SurveyListModel directly; with a proxy in between, the cast gives null
    // and the row stays blank. This return comes before save(), which keeps save and restore
    // paired.
    const auto *model = qobject_cast<const SurveyListModel *>(index.model());
    if (model == nullptr) {
        return;
    }
    const SurveyListModel::Row &row = model->rowAt(index.row());
    painter->save();
    // The inset leaves 4 pixels between the highlights of neighbouring rows.
    const QRect area = option.rect.adjusted(4, 2, -4, -2);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    if (selected || hovered || focused) {
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::primary;
        // Selection outranks hover: a selected row under the mouse keeps the stronger tint.
        fill.setAlphaF(selected ? 0.10f : 0.04f);
        painter->setBrush(fill);
        if (focused) {
            // The keyboard focus ring: visible whether or not the row is also selected.
            painter->setPen(QPen(Theme::primary, 2));
        } else {
            painter->setPen(Qt::NoPen);
        }
        // The 2-pixel pen reaches 1 pixel either side of the outline; the extra inset keeps the
        // ring within the area.
        painter->drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 8, 8);
    }

    const qreal dpr = painter->device()->devicePixelRatioF();
    const QPixmap &icon = iconPixmap(row.local, dpr);
    const int iconTop = area.top() + (area.height() - kIconSize) / 2;
    painter->drawPixmap(area.left() + 12, iconTop, icon);

    const int textLeft = area.left() + 12 + kIconSize + 16;
    const QRect dateRect(area.right() - 12 - m_dateWidth, area.top(), m_dateWidth, area.height());
    // For a row 400 wide starting at x = 0 and a date 80 wide, the date begins at 303, which
    // leaves 263 minus kIconSize for the text. A very narrow row gives 0, not a negative width.
    const int textWidth = std::max(0, dateRect.left() - 8 - textLeft);
    const int titleHeight = m_titleMetrics.height();
    const int subtitleHeight = m_subtitleMetrics.height();
    // Centres both lines and the 2-pixel gap as one block: in an area 60 high, lines of 21 and 19
    // start 9 below its top.
    const int top = area.top() + (area.height() - titleHeight - subtitleHeight - 2) / 2;

    painter->setFont(m_titleFont);
    painter->setPen(kIdColour);
    const QRect titleRect(textLeft, top, textWidth, titleHeight);
    // Elide only when the row is too narrow; a fitting title is drawn as prepared.
    if (m_titleMetrics.horizontalAdvance(row.title) <= textWidth) {
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, row.title);
    } else {
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          m_titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
    }

    painter->setFont(m_subtitleFont);
    painter->setPen(Theme::darkGrey);
    // The subtitle is not elided; its rectangle clips whatever does not fit.
    painter->drawText(QRect(textLeft, top + titleHeight + 2, textWidth, subtitleHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, SurveyListModel::isiText(row.isi));

    painter->setFont(m_dateFont);
    painter->setPen(Theme::grey);
    painter->drawText(dateRect, Qt::AlignRight | Qt::AlignVCenter, row.date);
    painter->restore();
}
