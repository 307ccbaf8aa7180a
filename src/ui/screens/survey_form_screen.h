#pragma once

#include "ui/frame/screen.h"

#include <QString>

// Reached by its route; its full content is still to come.
class SurveyFormScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyFormScreen)

public:
    SurveyFormScreen(AppContext context, QString projectId, QWidget *parent = nullptr);

    const QString &argument() const { return m_argument; }

private:
    QString m_argument;
};
