/*
 * Builds a titled page whose one centred label tells the user, in Spanish, that the route does not
 * exist; it adds no controls.
 */
#include "not_found_screen.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NotFoundScreen::NotFoundScreen(AppContext context, QWidget *parent)
    : Screen(context, parent)
{
    setTitle(u"404 - Página no encontrada"_s);
    auto *column = new QVBoxLayout(this);
    auto *text = new QLabel(u"Esta ruta no existe"_s, this);
    text->setObjectName(u"notFoundLabel"_s);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
}
