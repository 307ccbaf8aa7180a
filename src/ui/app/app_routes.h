#pragma once

#include "ui/navigation/app_context.h"

#include <QString>
#include <QVariant>

class Screen;

// The route table: builds the screen for a route name with its argument.
namespace AppRoutes {

// A new screen for the name; the not-found screen for an unknown name. Fails when the argument is not of
// the type the screen needs ("Argumento inválido para ...").
Screen *generateRoute(const QString &name, const QVariant &argument, const AppContext &context);

// The argument when it holds a T (QString, Project or Survey); otherwise the failure above.
template <typename T>
T _getArgument(const QString &name, const QVariant &argument);

// Name of the type a route argument holds; "Null" when there is none.
QString argumentTypeName(const QVariant &argument);

} // namespace AppRoutes
