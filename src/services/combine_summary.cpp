/*
 * Adds up the per-project rows of a combination and words the result in Spanish. Nothing is
 * stored: each total is computed from the rows when asked for, so the message follows the rows as
 * they stand at that moment. The message is built from those same totals, plus the orphans, which
 * belong to no row.
 */
#include "combine_summary.h"

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// The field is a pointer to a member, so one sum serves all four counters; no rows give 0.
template <typename Field>
qint64 total(const QList<CombineSummary::ProjectRow> &rows, Field field)
{
    return std::accumulate(rows.cbegin(), rows.cend(), qint64(0),
                           [field](qint64 sum, const CombineSummary::ProjectRow &row) { return sum + row.*field; });
}

// Only exactly 1 takes the singular; 0 takes the plural.
QString counted(qint64 count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

} // namespace

qint64 CombineSummary::added() const
{
    return total(projects, &ProjectRow::added);
}

qint64 CombineSummary::known() const
{
    return total(projects, &ProjectRow::known);
}

qint64 CombineSummary::doubles() const
{
    return total(projects, &ProjectRow::doubles);
}

qint64 CombineSummary::conflicts() const
{
    return total(projects, &ProjectRow::conflicts);
}

int CombineSummary::projectsGaining() const
{
    return int(std::count_if(projects.cbegin(), projects.cend(), [](const ProjectRow &row) { return row.added > 0; }));
}

int CombineSummary::newProjectsWithoutSurveys() const
{
    return int(std::count_if(projects.cbegin(), projects.cend(),
                             [](const ProjectRow &row) { return row.isNew && row.added == 0; }));
}

// A new project without surveys still counts as something added, so a sum of zero surveys is not
// enough.
bool CombineSummary::addsNothing() const
{
    return added() == 0 && newProjectsWithoutSurveys() == 0;
}

QString CombineSummary::outcomeMessage() const
{
    QString message;
    const qint64 surveys = added();
    if (surveys > 0) {
        message = (surveys == 1 ? u"Se añadió "_s : u"Se añadieron "_s) + counted(surveys, u"encuesta"_s, u"encuestas"_s)
            + u" a "_s + counted(projectsGaining(), u"proyecto"_s, u"proyectos"_s);
    } else {
        message = u"No se añadió ninguna encuesta"_s;
    }
    // Three surveys into one project and one empty new project read "Se añadieron 3 encuestas a 1
    // proyecto; se añadió 1 proyecto sin encuestas".
    if (const int empty = newProjectsWithoutSurveys(); empty > 0) {
        message += (empty == 1 ? u"; se añadió "_s : u"; se añadieron "_s)
            + counted(empty, u"proyecto sin encuestas"_s, u"proyectos sin encuestas"_s);
    }
    if (const qint64 here = known(); here > 0) {
        message += u"; "_s + counted(here, u"ya estaba"_s, u"ya estaban"_s);
    }
    // When the doubles were added they are already within the first number, hence "de ellas";
    // otherwise they are reported as left out.
    if (const qint64 twice = doubles(); twice > 0) {
        message += u"; "_s
            + (doublesAdded ? counted(twice, u"de ellas posible duplicada"_s, u"de ellas posibles duplicadas"_s)
                            : counted(twice, u"posible duplicada omitida"_s, u"posibles duplicadas omitidas"_s));
    }
    if (const qint64 clashing = conflicts(); clashing > 0) {
        message += u"; "_s + QString::number(clashing)
            + (clashing == 1 ? u" en conflicto (se conservó la de este equipo)"_s
                             : u" en conflicto (se conservaron las de este equipo)"_s);
    }
    if (orphans > 0) {
        message += u"; "_s
            + counted(orphans, u"sin proyecto en el archivo, no añadida"_s, u"sin proyecto en el archivo, no añadidas"_s);
    }
    return message;
}
