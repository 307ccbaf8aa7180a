#include "survey_isi_text.h"

using namespace Qt::StringLiterals;

QString getISIText(int isi)
{
    switch (isi) {
    case 1:
        return u"Clara satisfacción"_s;
    case 2:
        return u"Más satisfecho que insatisfecho"_s;
    case 3:
        return u"No definida"_s;
    case 4:
        return u"Más insatisfecho que satisfecho"_s;
    case 5:
        return u"Clara insatisfacción"_s;
    case 6:
        return u"Contradictoria"_s;
    default:
        return u"Desconocido"_s;
    }
}
