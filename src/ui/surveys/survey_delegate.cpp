/*
 * Paints a survey row: origin icon, prefix and id above the ISI text, and the date at the right.
 * What rows have in common is kept between paints: fonts, metrics and pens from the constructor,
 * pixmaps for one device pixel ratio, and laid-out texts in hashes that fill up as rows are
 * painted. The id cache is also tied to the model's read generation. Only a SurveyListModel is
 * painted, since the rows are read from it directly and not through item roles.
 */
#include "ui/surveys/survey_delegate.h"

#include "ui/surveys/survey_list_model.h"
#include "ui/theme/theme.h"

#include <QPainter>

using namespace Qt::StringLiterals;

// Members are initialised in the order of their declaration, so the class must declare the fonts
// before their metrics, and m_dateMetrics before m_dateWidth, which is measured with it.
SurveyDelegate::SurveyDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_titleFont(Theme::monoFont(16, false, 0))
    , m_prefixFont(Theme::font(16))
    , m_subtitleFont(Theme::font(14))
    , m_dateFont(Theme::font(12))
    , m_titleMetrics(m_titleFont)
    , m_prefixMetrics(m_prefixFont)
    , m_subtitleMetrics(m_subtitleFont)
    , m_dateMetrics(m_dateFont)
    , m_dateWidth(m_dateMetrics.horizontalAdvance(u"00/00/0000"_s) + 4)
    , m_focusPen(Theme::primary, 2)
    , m_idPen(kIdColour)
    , m_isiPen(Theme::darkGrey)
    , m_datePen(Theme::grey)
{
    QColor fill = Theme::primary;
    fill.setAlphaF(0.10f);
    m_selectedFill = QBrush(fill);
    fill.setAlphaF(0.04f);
    m_hoverFill = QBrush(fill);
}

QIcon SurveyDelegate::originIcon(bool local)
{
    return local ? Theme::icon(u"description"_s, kLocalColour) : Theme::icon(u"cloud_upload"_s, kImportedColour);
}

// Both icons are made together, so m_dpr speaks for the two. At a ratio of 2 the pixmap is asked
// for with twice kIconSize pixels a side and still covers kIconSize in the row; a different ratio
// makes them anew.
const QPixmap &SurveyDelegate::iconPixmap(bool local, qreal dpr) const
{
    if (dpr != m_dpr) {
        const QSize size = QSize(kIconSize, kIconSize) * dpr;
        m_localIcon = originIcon(true).pixmap(size);
        m_localIcon.setDevicePixelRatio(dpr);
        m_importedIcon = originIcon(false).pixmap(size);
        m_importedIcon.setDevicePixelRatio(dpr);
        m_dpr = dpr;
    }
    return local ? m_localIcon : m_importedIcon;
}

const QPixmap &SurveyDelegate::prefixPixmap(qreal dpr) const
{
    if (dpr != m_prefixDpr) {
        const QSize size(m_prefixMetrics.horizontalAdvance(SurveyListModel::kIdPrefix) + 1, m_prefixMetrics.height());
        m_prefix = QPixmap(size * dpr);
        m_prefix.setDevicePixelRatio(dpr);
        m_prefix.fill(Qt::transparent);
        QPainter painter(&m_prefix);
        painter.setFont(m_prefixFont);
        painter.setPen(m_idPen);
        painter.drawText(0, m_prefixMetrics.ascent(), SurveyListModel::kIdPrefix);
        m_prefixDpr = dpr;
    }
    return m_prefix;
}

// Calls makeText only when key is not in the cache. The reference points into the hash and holds
// only until a later call inserts into or clears the same one, so it must be used before that.
template <typename Key, typename MakeText>
const QStaticText &SurveyDelegate::laidOut(QHash<Key, QStaticText> &cache, Key key, const QFont &font,
                                           MakeText makeText) const
{
    auto it = cache.constFind(key);
    if (it != cache.cend()) {
        return *it;
    }
    // Bounded: a long scroll lays out new rows, and the ones left behind are let go in one go.
    if (cache.size() >= 4096) {
        cache.clear();
    }
    QStaticText laid(makeText());
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font);
    return *cache.insert(key, laid);
}

QSize SurveyDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The view gives every row its full width.
    return {0, kRowHeight};
}

void SurveyDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const SurveyListModel *>(index.model());
    if (model == nullptr) {
        return;
    }
    const SurveyRow &row = model->rowAt(index.row());
    const QRect area = option.rect.adjusted(4, 2, -4, -2);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    if (selected || hovered || focused) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(selected ? m_selectedFill : m_hoverFill);
        // The keyboard focus ring: visible whether or not the row is also selected.
        painter->setPen(focused ? m_focusPen : QPen(Qt::NoPen));
        // Inset by 1 so that the outer half of the 2 pixel focus pen stays inside area.
        painter->drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 8, 8);
    }

    const QPixmap &icon = iconPixmap(row.local, painter->device()->devicePixelRatioF());
    painter->drawPixmap(area.left() + 12, area.top() + (area.height() - kIconSize) / 2, icon);

    const int textLeft = area.left() + 12 + kIconSize + 16;
    const QRect dateRect(area.right() - 12 - m_dateWidth, area.top(), m_dateWidth, area.height());
    const int textWidth = std::max(0, dateRect.left() - 8 - textLeft);
    const int titleHeight = m_titleMetrics.height();
    // Centres the two lines and the 2 pixels between them: heights of 60, 20 and 18 give (60 - 20
    // - 18 - 2) / 2 = 10 above and 10 below.
    const int top = area.top() + (area.height() - titleHeight - m_subtitleMetrics.height() - 2) / 2;

    // Laid out in the painter's own resolved font, so drawing it never has to lay it out again. The prefix is in
    // the text font, the id in the monospaced one, on one baseline.
    const qreal dpr = painter->device()->devicePixelRatioF();
    const QPixmap &prefix = prefixPixmap(dpr);
    const int prefixWidth = std::min(int(prefix.width() / dpr), textWidth);
    // The source rectangle is in device pixels: at a ratio of 2 a width of 30 takes 60. A row too
    // narrow cuts the prefix off.
    painter->drawPixmap(QPoint(textLeft, top + m_titleMetrics.ascent() - m_prefixMetrics.ascent()), prefix,
                        QRect(0, 0, int(prefixWidth * dpr), prefix.height()));
    painter->setPen(m_idPen);
    painter->setFont(m_titleFont);
    // m_titles is keyed by readIndex and not by the id, so its entries hold for one generation
    // only; kept longer, they could show another survey's id.
    if (m_titlesGeneration != model->readGeneration()) {
        m_titles.clear();
        m_titlesGeneration = model->readGeneration();
    }
    const int listRow = index.row();
    const QStaticText &id = laidOut(m_titles, model->readIndex(listRow), painter->font(),
                                    [&] { return model->idAt(listRow).toUpper(); });
    const int idLeft = textLeft + prefixWidth;
    const int idWidth = textWidth - prefixWidth;
    if (id.size().width() <= idWidth) {
        painter->drawStaticText(idLeft, top, id);
    } else if (idWidth > 0) {
        // Only a row too narrow for its id lays it out again, cut with an ellipsis.
        painter->drawText(QRect(idLeft, top, idWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          m_titleMetrics.elidedText(id.text(), Qt::ElideRight, idWidth));
    }
    painter->setFont(m_subtitleFont);
    painter->setPen(m_isiPen);
    const int isi = row.isi;
    // Keyed by the ISI itself, so rows with the same ISI share one laid-out text; the dates below
    // are shared by day.
    painter->drawStaticText(textLeft, top + titleHeight + 2,
                            laidOut(m_isiTexts, isi, painter->font(), [&] { return SurveyListModel::isiText(isi); }));
    painter->setFont(m_dateFont);
    const QStaticText &date =
        laidOut(m_dates, row.day(), painter->font(), [&] { return SurveyListModel::dateText(row.day()); });
    painter->setPen(m_datePen);
    // Right-aligned inside dateRect, whose fixed width keeps the room for the title the same in
    // rows of equal width.
    painter->drawStaticText(dateRect.right() - int(date.size().width()),
                            dateRect.top() + (dateRect.height() - m_dateMetrics.height()) / 2, date);
}
