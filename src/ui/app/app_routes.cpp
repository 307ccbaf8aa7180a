/*
 * Maps a route name and its QVariant argument to a newly allocated screen, comparing the name with
 * the known paths in turn. Routes that need data unpack the argument through a checked getter, so
 * a wrong type throws a Failure before the screen's constructor runs; the other routes ignore the
 * argument. The failure text names both the expected and the received type, and for the types
 * listed here both names come from the same specialisations.
 */
#include "ui/app/app_routes.h"

#include "core/comparison.h"
#include "core/failure.h"
#include "core/project.h"
#include "core/survey.h"
#include "ui/answers/open_answers_screen.h"
#include "ui/app/not_found_screen.h"
#include "ui/help/about_screen.h"
#include "ui/help/help_screen.h"
#include "ui/projects/compare_screen.h"
#include "ui/projects/home_screen.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/projects/project_edit_screen.h"
#include "ui/projects/project_form_screen.h"
#include "ui/surveys/survey_detail_screen.h"
#include "ui/surveys/survey_edit_screen.h"
#include "ui/surveys/survey_form_screen.h"

using namespace Qt::StringLiterals;

namespace AppRoutes {

namespace {

// No general body: a type needs its own specialisation below before _getArgument can be built for
// it.
template <typename T>
QString expectedName();
template <>
QString expectedName<QString>()
{
    return u"String"_s;
}
template <>
QString expectedName<Project>()
{
    return u"Project"_s;
}
template <>
QString expectedName<Survey>()
{
    return u"Survey"_s;
}
template <>
QString expectedName<Comparison>()
{
    return u"Comparison"_s;
}

} // namespace

QString argumentTypeName(const QVariant &argument)
{
    if (!argument.isValid() || argument.isNull()) {
        return u"Null"_s;
    }
    const int type = argument.typeId();
    if (type == QMetaType::QString) {
        return expectedName<QString>();
    }
    if (type == qMetaTypeId<Project>()) {
        return expectedName<Project>();
    }
    if (type == qMetaTypeId<Survey>()) {
        return expectedName<Survey>();
    }
    // Other types go by their metatype name, so an int is reported as "int".
    return QString::fromLatin1(argument.typeName());
}

template <typename T>
T _getArgument(const QString &name, const QVariant &argument)
{
    // The type must match exactly, without QVariant's conversions: the number 5 for /project-edit
    // is refused, though it could become the text "5", and the message says "String" was expected
    // and "int" received.
    if (argument.isValid() && !argument.isNull() && argument.typeId() == qMetaTypeId<T>()) {
        return argument.value<T>();
    }
    throw Failure(u"Argumento inválido para "_s + name + u"\nSe esperaba: "_s + expectedName<T>()
                  + u"\nRecibido: "_s + argumentTypeName(argument));
}

// The template's body is in this source file, so callers elsewhere link against these
// instantiations; Comparison gets its own from the use in generateRoute.
template QString _getArgument<QString>(const QString &, const QVariant &);
template Project _getArgument<Project>(const QString &, const QVariant &);
template Survey _getArgument<Survey>(const QString &, const QVariant &);

Screen *generateRoute(const QString &name, const QVariant &argument, const AppContext &context)
{
    if (name == u"/"_s) {
        return new HomeScreen(context);
    }
    if (name == u"/project-detail"_s) {
        return new ProjectDetailScreen(context, _getArgument<Project>(name, argument));
    }
    if (name == u"/project-form"_s) {
        return new ProjectFormScreen(context);
    }
    if (name == u"/project-edit"_s) {
        return new ProjectEditScreen(context, _getArgument<QString>(name, argument));
    }
    if (name == u"/survey-form"_s) {
        return new SurveyFormScreen(context, _getArgument<QString>(name, argument));
    }
    if (name == u"/survey-edit"_s) {
        return new SurveyEditScreen(context, _getArgument<QString>(name, argument));
    }
    if (name == u"/survey-detail"_s) {
        return new SurveyDetailScreen(context, _getArgument<Survey>(name, argument));
    }
    if (name == u"/open-answers"_s) {
        return new OpenAnswersScreen(context, _getArgument<Project>(name, argument));
    }
    if (name == u"/compare"_s) {
        return new CompareScreen(context, _getArgument<Comparison>(name, argument));
    }
    if (name == u"/help"_s) {
        return new HelpScreen(context);
    }
    if (name == u"/about"_s) {
        return new AboutScreen(context);
    }
    // Names must match whole and in case, so "/help/" ends here too.
    return new NotFoundScreen(context);
}

} // namespace AppRoutes
