/*
 * Gives the sort options in a fixed order and the Spanish label of each one.
 */
#include "ui/surveys/sort_option.h"

using namespace Qt::StringLiterals;

const QList<SortOption> &allSortOptions()
{
    static const QList<SortOption> options {SortOption::dateAsc, SortOption::dateDesc, SortOption::isiAsc,
                                            SortOption::isiDesc};
    return options;
}

QString sortOptionLabel(SortOption option)
{
    switch (option) {
    case SortOption::dateAsc:
        return u"Fecha ascendente"_s;
    case SortOption::dateDesc:
        return u"Fecha descendente"_s;
    case SortOption::isiAsc:
        return u"ISI ascendente"_s;
    // This label is returned after the switch, so the function has a value on every path.
    case SortOption::isiDesc:
        break;
    }
    return u"ISI descendente"_s;
}
