#pragma once

#include "core/open_answers.h"
#include "core/project.h"
#include "core/survey.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <unordered_map>

// A project's surveys as an SPSS data file (.sav), labelled so that SPSS, PSPP, JASP and jamovi open it ready to
// use: one case per survey; the answers as codes with the answer texts as value labels and the questions'
// wordings as variable labels; the ISI with its categories; the survey's weight in the ISG; the open answers; one
// variable per group field; a 0/1 variable per open-answer category. Texts are UTF-8 and the file says so.
namespace SavExport {

// Called now and then with the number of surveys written; false stops the work (ReportCancelled is thrown).
using Progress = std::function<bool(qint64 done)>;

// The project's group fields and each survey's values of them, in stored form by survey id.
struct SavGroups
{
    QStringList fields;
    std::unordered_map<std::string, std::string> encodedById;
    // The filter the surveys passed, kept in the file's notes; empty for every survey.
    QString filterSummary;
    // The open answers' categories: a 0/1 variable for each (in a project's file, not a comparison's).
    std::array<OpenAnswers::Coding, OpenAnswers::kQuestions> codings;
};

// One block of surveys: a project, or one item of a comparison (its name goes in the "elemento" variable).
struct SavItem
{
    Project project;
    QString name;
    QList<Survey> surveys;
    SavGroups groups;
};

// The file's bytes for a project's surveys. Fails with a Spanish message.
QByteArray savBytes(const Project &project, const QList<Survey> &surveys, const Progress &progress = {},
                    const SavGroups &groups = {});
// The compared items in one file, with a variable naming the item of each case; labels come from the first
// item's project, group fields from every item's.
QByteArray comparisonSavBytes(const QList<SavItem> &items, const Progress &progress = {});

// name_id.sav and name_encuestas.sav, from the project's name made safe for a file name.
QString proposedSaveName(const Project &project);
QString shareFileName(const QString &projectName);

// The variable's short ASCII name for a group field ("Año de estudio" is "ano_de_estudio"), unique among taken.
QString variableName(const QString &field, const QStringList &taken);

// Longest texts the format keeps, in UTF-8 bytes: longer ones are cut at a character's boundary.
inline constexpr qsizetype kMaxStringBytes = 32767;
inline constexpr qsizetype kMaxVariableLabelBytes = 255;
inline constexpr qsizetype kMaxValueLabelBytes = 120;
inline constexpr qsizetype kMaxFileLabelBytes = 64;

} // namespace SavExport
