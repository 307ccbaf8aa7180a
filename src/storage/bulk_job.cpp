/*
 * Keeps one job counter and one mutex for the whole process, so other processes are neither
 * counted nor held.
 */
#include "bulk_job.h"

#include <atomic>

namespace {

std::atomic<int> g_running {0};
std::mutex g_store;

} // namespace

BulkJob::BulkJob()
{
    ++g_running;
}

BulkJob::~BulkJob()
{
    --g_running;
}

int BulkJob::running()
{
    return g_running.load();
}

std::unique_lock<std::mutex> BulkJob::exclusive()
{
    return std::unique_lock<std::mutex>(g_store);
}
