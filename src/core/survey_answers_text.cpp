#include "survey_answers_text.h"

using namespace Qt::StringLiterals;

QString getAnswer(ClosedQuestion question, int code)
{
    if (question == ClosedQuestion::Quality) {
        switch (code) {
        case 1:
            return u"Muy buena"_s;
        case 2:
            return u"No es tan buena"_s;
        case 3:
            return u"Me es indiferente"_s;
        case 4:
            return u"Menos calidad de lo esperado"_s;
        case 5:
            return u"No tiene ninguna calidad"_s;
        case 6:
            return u"No sé qué decir"_s;
        default:
            return u"Sin respuesta"_s;
        }
    }
    switch (code) {
    case 1:
        return u"Sí"_s;
    case 2:
        return u"No sé"_s;
    case 3:
        return u"No"_s;
    default:
        return u"Sin respuesta"_s;
    }
}

namespace FallbackQuestionTitle {
QString factibility()
{
    return u"Factibilidad"_s;
}
QString viability()
{
    return u"Viabilidad"_s;
}
QString quality()
{
    return u"Calidad"_s;
}
QString open1()
{
    return u"Aspectos valiosos"_s;
}
QString open2()
{
    return u"Sugerencias"_s;
}
} // namespace FallbackQuestionTitle
