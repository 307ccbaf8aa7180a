#pragma once

#include "services/combine_summary.h"

#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace SQLite {
class Database;
}

// Bringing another Tamsel database file (a collector's) into the one in use without losing or doubling a survey:
// only rows are added, nothing here is changed or deleted.
//
// Matching, per survey of the other file:
// - same id as a survey here, same content (time, project, answers, index, origin, group values): already here;
// - same id, different content: a conflict, the survey here is kept;
// - another id, but the same project, time, closed answers and open answers as a survey here: a likely double
//   (the same response typed or imported twice), added only when asked;
// - anything else: added, with its group values.
// A project is matched by id: one not here is added whole (its group fields and sheet columns too); one here keeps
// its name and questions, and the wordings that differ are listed.
namespace DatabaseCombine {

// Answers whether the work should go on, given how many of the other file's surveys were gone through.
using Progress = std::function<bool(qint64 done)>;

// The other file as the combine reads it: a consistent copy in a folder of its own, removed with the last holder.
struct Source
{
    std::shared_ptr<QTemporaryDir> folder;
    QString path;
    qint64 surveys = 0;
};

// Copies and checks the chosen file as an import does (same refusals), then works out what a combine would do,
// reading the database at databasePath without changing it. Safe on a worker thread.
struct Preview
{
    Source source;
    CombineSummary summary;
};
Preview preview(const QString &chosenPath, const QString &databasePath, const Progress &progress = {});

// Backs up the database at databasePath, then adds in one transaction what the other file has that it lacks
// (worked out again inside the transaction, so the outcome is what is stored), likely doubles too when asked.
// When progress answers false before the commit, nothing is stored and ReportCancelled is thrown. Safe on a worker.
CombineSummary combine(const Source &source, const QString &databasePath, bool addDoubles,
                       const Progress &progress = {});

// The matching itself, between two open connections: counts only, or the rows added too (inside the caller's
// transaction on ours).
CombineSummary match(SQLite::Database &ours, SQLite::Database &theirs, bool write, bool addDoubles,
                     const Progress &progress = {});

} // namespace DatabaseCombine
