#pragma once

#include <QtGlobal>

#include <mutex>

// The guard of bulk work on the database file (a sheet import). Alive from the job's start to its end, it is
// counted, so the file is not swapped under a job (running()); the job's store, from its read of what is stored
// to its commit, holds exclusive(), so two imports of one project never both store a response.
class BulkJob final
{
public:
    BulkJob();
    ~BulkJob();
    Q_DISABLE_COPY_MOVE(BulkJob)

    // Jobs under way, from any thread.
    static int running();
    // Waits for any other job's store to end; held until the lock goes.
    [[nodiscard]] static std::unique_lock<std::mutex> exclusive();
};
