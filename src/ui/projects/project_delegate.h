#pragma once

#include <QStyledItemDelegate>

// Paints a project row: name, upper-case id in the monospace font, creation date, and the menu glyph.
class ProjectDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectDelegate)

public:
    static constexpr int kMenuWidth = 48;
    static constexpr int kMinimumWidth = 120;

    explicit ProjectDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The area of the row menu button within a row's rectangle.
    static QRect menuRect(const QRect &row);
};
