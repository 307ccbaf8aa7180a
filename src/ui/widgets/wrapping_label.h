#pragma once

#include <QLabel>

class QTextLayout;

// A plain-text label that wraps at word boundaries and, where a word is wider than the label (a long name
// or path without spaces), inside the word, so no character is ever cut off.
class WrappingLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WrappingLabel)

public:
    explicit WrappingLabel(const QString &text = {}, QWidget *parent = nullptr);

    // The widest it asks to be before it wraps (480 unless set).
    void setPreferredWidth(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out in the given width and gives the height it needs.
    qreal layOut(QTextLayout &layout, int width) const;

    int m_preferredWidth = 480;
};
