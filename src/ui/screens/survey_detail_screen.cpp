/*
 * Shows a fixed title and a centred notice; the survey passed in is moved into m_argument and only
 * kept there for argument() to return.
 */
#include "survey_detail_screen.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SurveyDetailScreen::SurveyDetailScreen(AppContext context, Survey survey, QWidget *parent)
    : Screen(context, parent)
    , m_argument(std::move(survey))
{
    setTitle(u"Detalle de Encuesta"_s);
    auto *column = new QVBoxLayout(this);
    auto *text = new QLabel(u"Esta pantalla estará disponible en una próxima versión."_s, this);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
}
