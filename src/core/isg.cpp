/*
 * Condenses the individual indices of a project's surveys into one figure between -1 and 1, places
 * it in one of three classes and words both for the panel.
 */
#include "isg.h"

#include "decimal_text.h"
#include "survey.h"

using namespace Qt::StringLiterals;

double computeISG(const QList<Survey> &surveys)
{
    if (surveys.isEmpty()) {
        return 0.0;
    }
    qint64 c1 = 0;
    qint64 c2 = 0;
    qint64 c4 = 0;
    qint64 c5 = 0;
    for (const Survey &s : surveys) {
        switch (s.isi) {
        case 1:
            ++c1;
            break;
        case 2:
            ++c2;
            break;
        case 4:
            ++c4;
            break;
        case 5:
            ++c5;
            break;
        default:
            break;
        }
    }
    // ISI 3, 6 and values outside 1..6 add nothing here but still count in the divisor. Surveys
    // with 1, 2, 4 and 6 give (1 + 0.5 - 0.5) / 4 = 0.25.
    const double numerator = double(c1) + 0.5 * double(c2) - 0.5 * double(c4) - double(c5);
    return numerator / double(surveys.size());
}

// Both limits belong to the outer classes: 0.5 is satisfactory and -0.5 unsatisfactory. The class
// is taken from the index before it is cut to two decimals for display.
IsgClass classifyISG(double isg)
{
    if (isg >= 0.5) {
        return IsgClass::Satisfactory;
    }
    if (isg > -0.5) {
        return IsgClass::Neutral;
    }
    return IsgClass::Unsatisfactory;
}

QString isgClassLabel(IsgClass cls)
{
    switch (cls) {
    case IsgClass::Satisfactory:
        return u"Satisfactorio"_s;
    case IsgClass::Neutral:
        return u"Neutral"_s;
    case IsgClass::Unsatisfactory:
        break;
    }
    return u"Insatisfactorio"_s;
}

QString isgPanelText(double isg)
{
    return decimalText(isg, 2) + u" - "_s + isgClassLabel(classifyISG(isg));
}

int countContradictory(const QList<Survey> &surveys)
{
    return int(std::count_if(surveys.cbegin(), surveys.cend(), [](const Survey &s) { return s.isi == 6; }));
}
