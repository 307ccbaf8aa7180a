/*
 * Puts a thin layer between SQLite and its default file system, so that a test can make writes
 * fail as they would on a full disk. Opening a file opens the real one inside the same memory
 * block and installs a method table that forwards each call to it. Writes alone look at a shared
 * flag first. The layer is the default while a FullDisk object lives, so connections must be
 * opened after it is constructed to be affected, and only one such object may exist at a time.
 */
#include "support/full_disk.h"

#include <sqlite3.h>

#include <atomic>

namespace {

std::atomic<bool> g_full {false};
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_layer;

// A file of the layer: its methods, then the real file, which follows it in the same block.
struct LayerFile
{
    // Must stay first: SQLite knows the block only as an sqlite3_file, and the casts between the
    // two rely on a shared address.
    sqlite3_file base;
    sqlite3_io_methods methods;
};

sqlite3_file *real(sqlite3_file *f)
{
    // Adding 1 to a LayerFile pointer steps over the whole struct, to where the real file begins.
    return reinterpret_cast<sqlite3_file *>(reinterpret_cast<LayerFile *>(f) + 1);
}

const sqlite3_io_methods &realMethods(sqlite3_file *f)
{
    return *real(f)->pMethods;
}

int layerClose(sqlite3_file *f)
{
    return realMethods(f).xClose(real(f));
}

int layerRead(sqlite3_file *f, void *buffer, int n, sqlite3_int64 offset)
{
    return realMethods(f).xRead(real(f), buffer, n, offset);
}

int layerWrite(sqlite3_file *f, const void *buffer, int n, sqlite3_int64 offset)
{
    // A refused write leaves the real file untouched. Reads, syncs and truncation keep working, so
    // SQLite can still roll back what needs no writing.
    return g_full ? SQLITE_FULL : realMethods(f).xWrite(real(f), buffer, n, offset);
}

int layerTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return realMethods(f).xTruncate(real(f), size);
}

int layerSync(sqlite3_file *f, int flags)
{
    return realMethods(f).xSync(real(f), flags);
}

int layerFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return realMethods(f).xFileSize(real(f), size);
}

int layerLock(sqlite3_file *f, int lock)
{
    return realMethods(f).xLock(real(f), lock);
}

int layerUnlock(sqlite3_file *f, int lock)
{
    return realMethods(f).xUnlock(real(f), lock);
}

int layerCheckReservedLock(sqlite3_file *f, int *out)
{
    return realMethods(f).xCheckReservedLock(real(f), out);
}

int layerFileControl(sqlite3_file *f, int op, void *arg)
{
    return realMethods(f).xFileControl(real(f), op, arg);
}

int layerSectorSize(sqlite3_file *f)
{
    return realMethods(f).xSectorSize(real(f));
}

int layerDeviceCharacteristics(sqlite3_file *f)
{
    return realMethods(f).xDeviceCharacteristics(real(f));
}

int layerShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return realMethods(f).xShmMap(real(f), page, size, extend, out);
}

int layerShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return realMethods(f).xShmLock(real(f), offset, n, flags);
}

void layerShmBarrier(sqlite3_file *f)
{
    realMethods(f).xShmBarrier(real(f));
}

int layerShmUnmap(sqlite3_file *f, int remove)
{
    return realMethods(f).xShmUnmap(real(f), remove);
}

int layerFetch(sqlite3_file *f, sqlite3_int64 offset, int n, void **out)
{
    return realMethods(f).xFetch(real(f), offset, n, out);
}

int layerUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    return realMethods(f).xUnfetch(real(f), offset, page);
}

int layerOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<LayerFile *>(f);
    // SQLite calls xClose only on a file whose methods are set, so a failed open must leave this
    // null.
    file->base.pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, real(f), flags, outFlags);
    if (rc != SQLITE_OK || real(f)->pMethods == nullptr) {
        return rc;
    }
    const sqlite3_io_methods &from = *real(f)->pMethods;
    sqlite3_io_methods &to = file->methods;
    to = {};
    // The version tells SQLite how far the table is filled, so it has to match the real file's:
    // shared memory calls exist from 2, memory-mapped fetches from 3.
    to.iVersion = from.iVersion;
    to.xClose = layerClose;
    to.xRead = layerRead;
    to.xWrite = layerWrite;
    to.xTruncate = layerTruncate;
    to.xSync = layerSync;
    to.xFileSize = layerFileSize;
    to.xLock = layerLock;
    to.xUnlock = layerUnlock;
    to.xCheckReservedLock = layerCheckReservedLock;
    to.xFileControl = layerFileControl;
    to.xSectorSize = layerSectorSize;
    to.xDeviceCharacteristics = layerDeviceCharacteristics;
    if (from.iVersion >= 2) {
        to.xShmMap = layerShmMap;
        to.xShmLock = layerShmLock;
        to.xShmBarrier = layerShmBarrier;
        to.xShmUnmap = layerShmUnmap;
    }
    if (from.iVersion >= 3) {
        to.xFetch = layerFetch;
        to.xUnfetch = layerUnfetch;
    }
    file->base.pMethods = &file->methods;
    return SQLITE_OK;
}

} // namespace

FullDisk::FullDisk()
{
    // A null name asks for the default. With a FullDisk already alive this would find the layer
    // itself, and its open would call itself without end.
    g_real = sqlite3_vfs_find(nullptr);
    // The copy keeps the real system's other functions, such as deleting files and telling time,
    // along with the data they use.
    g_layer = *g_real;
    g_layer.zName = "tamsel-full-disk";
    // SQLite allocates this many bytes per file. If LayerFile takes 160 and the real file 120, the
    // block is 280 and the real part starts at byte 160.
    g_layer.szOsFile = int(sizeof(LayerFile)) + g_real->szOsFile;
    g_layer.xOpen = layerOpen;
    g_full = false;
    // The default from now on: every connection opened while it lives goes through it.
    sqlite3_vfs_register(&g_layer, 1);
}

FullDisk::~FullDisk()
{
    g_full = false;
    sqlite3_vfs_unregister(&g_layer);
    // Registering it again with 1 makes the real system the default for later connections.
    sqlite3_vfs_register(g_real, 1);
}

void FullDisk::setFull(bool full)
{
    // Takes effect at the next write, also for files already open, because the flag is read on
    // each one.
    g_full = full;
}
