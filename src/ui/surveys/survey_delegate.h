#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QBrush>
#include <QHash>
#include <QPen>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

// Paints one survey row: origin icon, "ID: " and the id (only the id in the monospaced font), "ISI: n", and the date at the right. It only reads
// what the model prepared. Icons are drawn once into pixmaps and texts laid out once (a bounded number of them
// kept), so a row painted again (hover, focus, scrolling back and forth) builds nothing of its own.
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
    const QPixmap &prefixPixmap(qreal dpr) const;
    template <typename Key, typename MakeText>
    const QStaticText &laidOut(QHash<Key, QStaticText> &cache, Key key, const QFont &font, MakeText makeText) const;

    QFont m_titleFont;
    QFont m_prefixFont;
    QFont m_subtitleFont;
    QFont m_dateFont;
    QFontMetrics m_titleMetrics;
    QFontMetrics m_prefixMetrics;
    QFontMetrics m_subtitleMetrics;
    QFontMetrics m_dateMetrics;
    int m_dateWidth;
    // Scale of the device the icons were drawn for.
    mutable qreal m_dpr = 0;
    mutable QPixmap m_localIcon;
    mutable QPixmap m_importedIcon;
    // "ID: " drawn once, in the text font: a picture costs a row no change of font.
    mutable qreal m_prefixDpr = 0;
    mutable QPixmap m_prefix;
    // Ids by position in the model's read (cleared with every read), dates by day, ISI texts by value.
    mutable QHash<int, QStaticText> m_titles;
    mutable quint64 m_titlesGeneration = 0;
    mutable QHash<qint64, QStaticText> m_dates;
    mutable QHash<int, QStaticText> m_isiTexts;
    QPen m_focusPen;
    QPen m_idPen;
    QPen m_isiPen;
    QPen m_datePen;
    QBrush m_selectedFill;
    QBrush m_hoverFill;
};
