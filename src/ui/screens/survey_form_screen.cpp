/*
 * Shows a fixed title and a centred notice; the project id is kept in m_argument for argument(),
 * and no survey is created.
 */
#include "survey_form_screen.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SurveyFormScreen::SurveyFormScreen(AppContext context, QString projectId, QWidget *parent)
    : Screen(context, parent)
    , m_argument(std::move(projectId))
{
    setTitle(u"Nueva Encuesta"_s);
    auto *column = new QVBoxLayout(this);
    auto *text = new QLabel(u"Esta pantalla estará disponible en una próxima versión."_s, this);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
}
