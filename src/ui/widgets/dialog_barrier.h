#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class DialogBackdrop;
class QDialog;
class QWidget;

// Keeps the rest of the program out of reach while a dialog is open, like a modal dialog, and closes the
// dialog as cancelled when the user clicks outside it. (A modal dialog never hears of such a click: the
// toolkit drops input to the windows it blocks, so the dialog stays modeless and this barrier blocks.) The window
// under the dialog is dimmed meanwhile.
class DialogBarrier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogBarrier)

public:
    // Makes the dialog modeless and puts the barrier up for as long as the dialog lives.
    static void install(QDialog *dialog);
    // Sizes an installed dialog to its natural width, at least minWidth, but never wider than its parent window
    // less a margin on each side, so its text wraps instead of running past the window; fitted again when the
    // window is resized while the dialog is open. beforeSizing hears the room there is, to rearrange rows that
    // would not fit. Fitted again while shown (its content grew), the dialog keeps its top where it is, so nothing
    // the user aims at moves; shown or when the window is resized, it is centred over the window.
    static void fitToWindow(QDialog *dialog, int minWidth, std::function<void(int room)> beforeSizing = {});

    static constexpr int kWindowMargin = 24;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DialogBarrier(QDialog *dialog);
    ~DialogBarrier() override;
    bool belongsToDialog(const QObject *object) const;
    void bringDialogForward();
    // As a modal dialog's window does once the dialog closes: the window below is active again, and the keyboard
    // is where it was (also after a click outside, which on its way focused what it hit). Done here, not left to
    // a window manager, which may be absent.
    void giveKeyboardBack();
    void fit(bool keepTop = false);
    // The dialog, or nothing once it is gone or being torn down (its children, this barrier among them, go
    // while it is already no more than a QWidget).
    QDialog *dialog() const;

    // Held as a widget: a QDialog pointer would be a bad downcast while the dialog is being destroyed.
    QPointer<QWidget> m_dialog;
    // Where the keyboard was when the dialog opened.
    QPointer<QWidget> m_previousFocus;
    int m_minWidth = -1; // none until fitted to its window
    std::function<void(int)> m_beforeSizing;
    // Dims the window the dialog opens over while the dialog shows.
    QPointer<DialogBackdrop> m_backdrop;
};
