#pragma once

#include "ui/navigation/screen.h"

// The program's name, purpose, main features, logo, tagline and authors.
class AboutScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutScreen)

public:
    explicit AboutScreen(AppContext context, QWidget *parent = nullptr);
};
