#pragma once

#include <QWidget>

// The dimmed veil laid over a window while one of its dialogs is open, so the dialog stands out from the
// white page under it instead of floating white on white. It covers the whole window, header included.
class DialogBackdrop final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogBackdrop)

public:
    explicit DialogBackdrop(QWidget *window);

    // Covers the window again, above its content but below the message bar, whose messages stay readable.
    void cover();

protected:
    void paintEvent(QPaintEvent *event) override;
};
