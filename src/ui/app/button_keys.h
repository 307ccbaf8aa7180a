#pragma once

#include <QObject>

// Enter and Return press the focused button, as Space does, everywhere in the program (Qt alone leaves
// Enter to a dialog's default button).
class ButtonKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ButtonKeys)

public:
    // Installs the behaviour on the application once; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ButtonKeys(QObject *parent);
};
