#pragma once

#include <QPushButton>

// The single action button of the main screens and every form: primary blue, white bold label, 180 wide.
class SaveButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaveButton)

public:
    explicit SaveButton(const QString &text, QWidget *parent = nullptr);
};
