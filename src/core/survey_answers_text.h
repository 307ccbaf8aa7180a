#pragma once

#include <QString>
#include <QStringList>

// Which closed question a code answers: questions 1 and 2 share one list of answers, question 3 has its own.
enum class ClosedQuestion { Factibility = 1, Viability = 2, Quality = 3 };

// Label of an answer code; "Sin respuesta" for a code outside the question's list.
QString getAnswer(ClosedQuestion question, int code);
// The question's answers in code order: code 1 is the first.
QStringList answerTexts(ClosedQuestion question);
// A question as a project words it, or the fallback title when the project left it blank.
QString questionWording(const QString &wording, const QString &fallback);

// Titles of the five questions when their project cannot be found.
namespace FallbackQuestionTitle {
QString factibility();
QString viability();
QString quality();
QString open1();
QString open2();
} // namespace FallbackQuestionTitle
