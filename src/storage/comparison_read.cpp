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

IsiDistribution readItem(SQLite::Database &db, const ComparisonItem &item)
{
    try {
        std::array<qint64, 6> counts{};
        qint64 total = 0;
        const std::string projectId = item.projectId.toStdString();
        const auto add = [&counts, &total](const SQLite::Column &isi, qint64 howMany) {
            total += howMany;
            if (!isi.isNull()) {
                const qint64 value = isi.getInt64();
                if (value >= 1 && value <= 6) {
                    counts[size_t(value - 1)] += howMany;
                }
            }
        };
        if (!item.hasPeriod()) {
            // The whole project: the engine counts, nothing crosses over but six rows.
            SQLite::Statement query(db, "SELECT isi, count(*) FROM surveys WHERE projectId = ? GROUP BY isi");
            query.bind(1, projectId);
            while (query.executeStep()) {
                add(query.getColumn(0), query.getColumn(1).getInt64());
            }
        } else {
            // Days are compared as local instants, whatever form the stored time has, as the project screen does.
            SQLite::Statement query(db, "SELECT isi, createdAt FROM surveys WHERE projectId = ?");
            query.bind(1, projectId);
            while (query.executeStep()) {
                const SQLite::Column created = query.getColumn(1);
                const std::optional<DateTime> time =
                    DateTime::parseIso(QString::fromUtf8(static_cast<const char *>(created.getBlob()),
                                                         created.getBytes()));
                // A time that cannot be read cannot be placed in any period.
                if (time && item.includes(localTimeKey(*time))) {
                    add(query.getColumn(0), 1);
                }
            }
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
