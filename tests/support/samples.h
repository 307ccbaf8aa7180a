#pragma once

#include "core/isi_calculator.h"
#include "core/project.h"
#include "core/survey.h"
#include "core/ulid.h"

// The projects table as the first version of the program made it (a version-1 file has no surveys).
inline constexpr const char *kVersionOneProjectsTable =
    "CREATE TABLE projects(id TEXT PRIMARY KEY, createdAt TEXT NOT NULL, name TEXT NOT NULL, csvUrl TEXT DEFAULT "
    "\"\", factibilityQuestion TEXT, viabilityQuestion TEXT, qualityQuestion TEXT, openQuestion1 TEXT, "
    "openQuestion2 TEXT)";

// Small records for tests: a fresh id and the current time, the rest given or filled in.
inline Project sampleProject(const QString &name)
{
    return Project {Ulid::generate(), DateTime::now(), name, {},
                    QStringLiteral("f"), QStringLiteral("v"), QStringLiteral("q"), QStringLiteral("a"),
                    QStringLiteral("b")};
}

// A survey typed in with these answer codes and the ISI they give.
inline Survey sampleSurvey(const QString &projectId, int q1 = 1, int q2 = 1, int q3 = 1)
{
    Survey s;
    s.id = Ulid::generate();
    s.createdAt = DateTime::now();
    s.projectId = projectId;
    s.question1 = q1;
    s.question2 = q2;
    s.question3 = q3;
    s.isi = calculateISI(q1, q2, q3);
    s.openAnswer1 = QStringLiteral("a");
    return s;
}
