#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints one survey row: origin icon, "ID: " and the id, "ISI: n", and the date at the right. It only reads
// what the model prepared; the icons are drawn once per screen scale, not per row.
class SurveyDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyDelegate)

public:
    static constexpr int kRowHeight = 68;
    static constexpr int kIconSize = 28;
    // Origin icon colours: surveys typed in, and surveys imported from a sheet.
    static inline const QColor kLocalColour {0x66, 0x95, 0xC3};
    static inline const QColor kImportedColour {0x70, 0x9A, 0x8F};
    static inline const QColor kIdColour {0x47, 0x46, 0x46};

    explicit SurveyDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QIcon originIcon(bool local);

private:
    const QPixmap &iconPixmap(bool local, qreal dpr) const;

    QFont m_titleFont;
    QFont m_subtitleFont;
    QFont m_dateFont;
    QFontMetrics m_titleMetrics;
    QFontMetrics m_subtitleMetrics;
    QFontMetrics m_dateMetrics;
    int m_dateWidth;
    mutable qreal m_iconDpr = 0;
    mutable QPixmap m_localIcon;
    mutable QPixmap m_importedIcon;
};
