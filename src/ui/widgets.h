#pragma once

#include <QLabel>
#include <QString>

class QToolButton;
class QVBoxLayout;
class QWidget;

// A one-line label that cuts its text with an ellipsis when it does not fit.
class ElidedLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString fullText() const { return m_text; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateElision();
    QString m_text;
};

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

namespace Widgets {

// An icon-only button; its tooltip and accessible name say what it does, for keyboard and reader users.
QToolButton *iconButton(const QString &iconName, const QString &tooltip, QWidget *parent = nullptr);
// Centres content at the top of the area, at most maxWidth wide.
QWidget *centredColumn(QWidget *content, int maxWidth = 800, QWidget *parent = nullptr);
// A horizontal rule: thickness in the given colour, at most maxWidth wide, inside a band of bandHeight.
QWidget *separator(int thickness, int maxWidth, int bandHeight, QWidget *parent = nullptr);
QLabel *label(const QString &text, const QFont &font, QWidget *parent = nullptr);

} // namespace Widgets
