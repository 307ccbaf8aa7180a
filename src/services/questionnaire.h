#pragma once

#include "core/project.h"
#include "services/pdf_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The project's questionnaire on paper: a heading with the project's name, a space for the date and an instruction
// paragraph; the group fields with a box per value seen so far and "Otro"; then the five questions with the
// project's wording, the closed ones with a box before each answer exactly as the import reads it, the open ones
// with lines to write on. Numbered copies carry "Nº 0001" on every page; a question never splits across pages.
namespace Questionnaire {

enum class Paper { A4, Letter };

struct Options
{
    QString instructions;
    int copies = 1;
    int firstNumber = 1;
    bool numbered = true;
    // The printed order of the three closed questions (1 factibility, 2 viability, 3 quality): the technique hides
    // the relation between them.
    std::array<int, 3> closedOrder {1, 2, 3};
    Paper paper = Paper::A4;
    // 1: each form starts on a new page; 2: each form takes two pages (a sheet printed on both sides).
    int pagesPerForm = 1;
};

struct GroupField
{
    QString name;
    QStringList values;
    // Free text (an e-mail, a comment): a line to write on instead of boxes.
    bool freeText = false;
};

inline constexpr int kMaxCopies = 9999;
inline constexpr int kMaxNumber = 999999;

QString defaultInstructions();
// "Nº 0042": four digits at least.
QString formNumberText(int number);
// The six orders the closed questions can be printed in, as the dialog offers them.
QList<std::array<int, 3>> closedOrders();

PdfExport::ReportLayout layout(const Project &project, const QList<GroupField> &groups, const Options &options);

// name_cuestionario.pdf
QString proposedSaveName(const Project &project);

} // namespace Questionnaire
