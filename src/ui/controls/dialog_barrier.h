#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

// Keeps the rest of the program out of reach while a dialog is open, like a modal dialog, and closes the
// dialog as cancelled when the user clicks outside it. (A modal dialog never hears of such a click: the
// toolkit drops input to the windows it blocks, so the dialog stays modeless and this barrier blocks.)
class DialogBarrier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogBarrier)

public:
    // Makes the dialog modeless and puts the barrier up for as long as the dialog lives.
    static void install(QDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DialogBarrier(QDialog *dialog);
    bool belongsToDialog(const QObject *object) const;
    void bringDialogForward();
    // The dialog while it is one: nothing once it is gone or being destroyed (its events still pass here
    // then, and treating the remains as a dialog is undefined).
    QDialog *dialog() const;

    QPointer<QObject> m_dialog;
};
