/*
 * Shows a fixed title and a centred notice; the survey id is kept in m_argument for argument(),
 * and nothing is loaded with it.
 */
#include "survey_edit_screen.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SurveyEditScreen::SurveyEditScreen(AppContext context, QString surveyId, QWidget *parent)
    : Screen(context, parent)
    , m_argument(std::move(surveyId))
{
    setTitle(u"Editar Encuesta"_s);
    auto *column = new QVBoxLayout(this);
    auto *text = new QLabel(u"Esta pantalla estará disponible en una próxima versión."_s, this);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
}
