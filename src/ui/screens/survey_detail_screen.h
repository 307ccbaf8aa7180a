#pragma once

#include "ui/frame/screen.h"

#include "core/survey.h"

// Reached by its route; its full content is still to come.
class SurveyDetailScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyDetailScreen)

public:
    SurveyDetailScreen(AppContext context, Survey survey, QWidget *parent = nullptr);

    const Survey &argument() const { return m_argument; }

private:
    Survey m_argument;
};
