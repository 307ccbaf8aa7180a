#pragma once

#include <QWidget>

class QVBoxLayout;

// The content of a scrolling page: a column at most maxWidth wide, centred, kept at the top. The side
// margins follow the width, so word-wrapped text lays out at the column's real width.
class CentredColumn final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentredColumn)

public:
    explicit CentredColumn(int maxWidth = 800, int sideMargin = 16, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_maxWidth;
    int m_sideMargin;
    QVBoxLayout *m_column;
};
