/*
 * Holds the Spanish labels of the closed answers and the titles that stand in for a project's
 * blank wording. Quality has a list of its own and every other question uses the yes/no list, a
 * choice made the same way in getAnswer and answerTexts so that codes and texts agree.
 */
#include "survey_answers_text.h"

#include "code_label.h"

using namespace Qt::StringLiterals;

namespace {

// The position is the code, counted from 1: 1 is "Sí", 2 "No sé", 3 "No". Reordering would give
// existing codes another meaning.
constexpr std::array<QStringView, 3> kYesNoAnswers {u"Sí", u"No sé", u"No"};
constexpr std::array<QStringView, 6> kQualityAnswers {u"Muy buena",
                                                      u"No es tan buena",
                                                      u"Me es indiferente",
                                                      u"Menos calidad de lo esperado",
                                                      u"No tiene ninguna calidad",
                                                      u"No sé qué decir"};

} // namespace

QString getAnswer(ClosedQuestion question, int code)
{
    if (question == ClosedQuestion::Quality) {
        return codeLabel(kQualityAnswers, code, u"Sin respuesta");
    }
    return codeLabel(kYesNoAnswers, code, u"Sin respuesta");
}

QStringList answerTexts(ClosedQuestion question)
{
    QStringList texts;
    // Generic because the two arrays differ in length and therefore in type.
    const auto add = [&texts](const auto &answers) {
        for (const QStringView answer : answers) {
            texts << answer.toString();
        }
    };
    if (question == ClosedQuestion::Quality) {
        add(kQualityAnswers);
    } else {
        add(kYesNoAnswers);
    }
    return texts;
}

QString questionWording(const QString &wording, const QString &fallback)
{
    // Trimming serves the test only: a wording of blanks gives the fallback, any other comes back
    // with its spaces.
    return wording.trimmed().isEmpty() ? fallback : wording;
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
