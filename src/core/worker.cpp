#include "worker.h"

#include <QThread>

#include <algorithm>

namespace {

// As many threads as processors, and at least two: a read can still run beside an import on a machine with one
// processor. Gone at the program's end, after the work still running there is done, as the global pool's.
struct Pool
{
    Pool() { threads.setMaxThreadCount(std::max(2, QThread::idealThreadCount())); }
    QThreadPool threads;
};

} // namespace

namespace Worker {

QThreadPool &pool()
{
    static Pool pool;
    return pool.threads;
}

} // namespace Worker
