#include "storage/comparison_read.h"

#include "core/date_time.h"
#include "core/failure.h"
#include "core/survey_filter.h"
#include "storage/database_helper.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <array>

using namespace Qt::StringLiterals;

namespace ComparisonRead {

void ensureIndex(SQLite::Database &db)
{
    db.exec(std::string("CREATE INDEX IF NOT EXISTS ") + kIndexName + " ON surveys(isi, projectId, createdAt)");
}

IsiDistribution readItem(SQLite::Database &db, const ComparisonItem &item)
{
    try {
        std::array<qint64, 6> counts{};
        const std::string projectId = item.projectId.toStdString();
        // Counted inside the indexes: every survey, then each ISI.
        SQLite::Statement all(db, "SELECT count(*) FROM surveys WHERE projectId = ?");
        all.bind(1, projectId);
        all.executeStep();
        const qint64 everySurvey = all.getColumn(0).getInt64();
        SQLite::Statement count(db, "SELECT count(*) FROM surveys WHERE isi = ? AND projectId = ?");
        qint64 withIsi = 0;
        for (int isi = 1; isi <= 6; ++isi) {
            count.reset();
            count.bind(1, isi);
            count.bind(2, projectId);
            count.executeStep();
            counts[size_t(isi - 1)] = count.getColumn(0).getInt64();
            withIsi += counts[size_t(isi - 1)];
        }
        if (!item.hasPeriod()) {
            return isiDistributionFromCounts(counts, everySurvey);
        }
        // Days are compared as local instants, whatever form the stored time has, as the project screen does.
        // One pass per ISI over the index, then the surveys without a usable ISI (they count in N only).
        const auto take = [&item](SQLite::Statement &query) {
            qint64 n = 0;
            while (query.executeStep()) {
                const SQLite::Column created = query.getColumn(0);
                const std::optional<DateTime> time = DateTime::parseIso(
                    QString::fromUtf8(static_cast<const char *>(created.getBlob()), created.getBytes()));
                // A time that cannot be read cannot be placed in any period.
                n += time && item.includes(localTimeKey(*time)) ? 1 : 0;
            }
            return n;
        };
        qint64 total = 0;
        SQLite::Statement one(db, "SELECT createdAt FROM surveys WHERE isi = ? AND projectId = ?");
        for (int isi = 1; isi <= 6; ++isi) {
            one.reset();
            one.bind(1, isi);
            one.bind(2, projectId);
            counts[size_t(isi - 1)] = take(one);
            total += counts[size_t(isi - 1)];
        }
        // Only a file from another tool holds surveys without one; looked for only when the counts say so.
        if (everySurvey > withIsi) {
            SQLite::Statement others(
                db, "SELECT createdAt FROM surveys WHERE projectId = ? AND (isi IS NULL OR isi NOT IN (1, 2, 3, 4, 5, 6))");
            others.bind(1, projectId);
            total += take(others);
        }
        return isiDistributionFromCounts(counts, total);
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

QList<ComparedItem> readItems(const QString &path, const QList<ComparisonItem> &items)
{
    // A plain read: it takes no bulk-job turn, so an import under way elsewhere does not hold it up.
    std::unique_ptr<SQLite::Database> db;
    try {
        db = DatabaseHelper::openWorkerConnection(path);
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
    QList<ComparedItem> read;
    for (const ComparisonItem &item : items) {
        read.append(ComparedItem {item, readItem(*db, item)});
    }
    return read;
}

} // namespace ComparisonRead
