#pragma once

#include "ui/frame/screen.h"

#include <QString>

// Reached by its route; its full content is still to come.
class SurveyEditScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyEditScreen)

public:
    SurveyEditScreen(AppContext context, QString surveyId, QWidget *parent = nullptr);

    const QString &argument() const { return m_argument; }

private:
    QString m_argument;
};
