#include "core/decimal_text.h"

#include <algorithm>

QString decimalText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Rounded to zero from below, the text keeps its sign: all that follows it is then zeros and the point.
    const auto zeroOrPoint = [](QChar c) { return c == u'0' || c == u'.'; };
    if (text.startsWith(u'-') && std::all_of(text.cbegin() + 1, text.cend(), zeroOrPoint)) {
        text.remove(0, 1);
    }
    return text;
}
