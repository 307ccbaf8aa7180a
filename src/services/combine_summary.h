#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What combining another database file does, per project of that file and in all: the preview before it, the
// outcome after.
struct CombineSummary
{
    struct ProjectRow
    {
        QString id;
        QString name;       // the name here when the project is here, else the file's
        bool isNew = false; // not here: added whole
        qint64 added = 0;
        qint64 known = 0;     // same id, same content
        qint64 doubles = 0;   // another id, same time and answers as a survey here
        qint64 conflicts = 0; // same id, different content: the survey here is kept
        QStringList differingWordings; // "Nombre del Proyecto: «aquí» / «en el archivo»"
        QStringList conflictIds;       // the file's surveys left out as conflicts (the first ones)
    };

    QList<ProjectRow> projects;
    qint64 orphans = 0;         // surveys of the file whose project the file does not hold: not added
    bool doublesAdded = false;  // the likely doubles were added (counted in added)

    qint64 added() const;
    qint64 known() const;
    qint64 doubles() const;
    qint64 conflicts() const;
    // Projects that gain at least one survey, and projects added with none.
    int projectsGaining() const;
    int newProjectsWithoutSurveys() const;
    // True when combining would add nothing at all.
    bool addsNothing() const;

    // "Se añadieron 412 encuestas a 3 proyectos; 37 ya estaban; 5 posibles duplicadas omitidas; 1 en conflicto
    // (se conservó la de este equipo)": the parts that are not zero, after the first.
    QString outcomeMessage() const;

    static constexpr int kConflictsListed = 20;
};
