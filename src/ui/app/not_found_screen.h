#pragma once

#include "ui/navigation/screen.h"

// Shown for a route name outside the route table.
class NotFoundScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotFoundScreen)

public:
    explicit NotFoundScreen(AppContext context, QWidget *parent = nullptr);
};
