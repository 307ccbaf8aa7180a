#include "core/freed_memory.h"
#include "core/worker.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::giveBackToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void FreedMemory::giveBackSoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) {
        giveBackToSystem();
        return;
    }
    // Walking the arenas of a large heap takes a while: not on the window's thread.
    QTimer::singleShot(0, app, [] { Worker::pool().start(&giveBackToSystem); });
}
