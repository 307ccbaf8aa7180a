/*
 * Collects bytes from a device in memory and moves them to a temporary file once they would pass a
 * limit, then hands them on as a function that yields them piece by piece. Each take() either
 * appends to the held bytes or, after spill() has run, writes to the file. takeText() ends the
 * filling and passes ownership of the file to the returned function, so the file lives as long as
 * its reader.
 */
#include "download_spool.h"

#include "core/failure.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString g_folder;

QString folder()
{
    return g_folder.isEmpty() ? QDir::tempPath() : g_folder;
}

const QString kTemplate = u"tamsel-descarga-XXXXXX.csv"_s;
const QRegularExpression kSpoolName(u"^tamsel-descarga-[0-9A-Za-z]{6}\\.csv$"_s);

qint64 g_heldBytes = DownloadSpool::kHeldBytes;
// How much is read back from the file at once.
qint64 g_pieceBytes = 4LL * 1024 * 1024;

const QString kCannotWrite = u"No se pudo guardar la descarga en un archivo temporal: puede que no quede espacio en "
                             u"el disco"_s;

} // namespace

// Defined here because the header only forward-declares QFile, and deleting the writer needs the
// full type.
DownloadSpool::DownloadSpool() = default;
DownloadSpool::~DownloadSpool() = default;

// The temporary file: removed when the last side holding it lets go.
struct DownloadSpool::File
{
    QString path;
    ~File()
    {
        if (!path.isEmpty()) {
            QFile::remove(path);
        }
    }
};

void DownloadSpool::setFolder(const QString &where)
{
    g_folder = where;
}

void DownloadSpool::setHeldBytes(qint64 bytes)
{
    g_heldBytes = bytes;
    // The default limit keeps 4 MiB pieces; any other limit is also the piece size.
    g_pieceBytes = bytes == kHeldBytes ? 4LL * 1024 * 1024 : bytes;
}

void DownloadSpool::removeLeftovers()
{
    QDir dir(folder());
    // The wildcard only narrows the listing; the stricter pattern decides what is deleted.
    for (const QString &name : dir.entryList({u"tamsel-descarga-*"_s}, QDir::Files)) {
        if (kSpoolName.match(name).hasMatch()) {
            dir.remove(name);
        }
    }
}

void DownloadSpool::expect(qint64 length)
{
    if (!m_file && length > m_held.capacity() && length <= g_heldBytes) {
        m_held.reserve(length);
    }
}

bool DownloadSpool::spill()
{
    QTemporaryFile file(QDir(folder()).filePath(kTemplate));
    // The local object would otherwise delete the file on return; File takes over the removal,
    // also when a later step fails.
    file.setAutoRemove(false);
    if (!file.open()) {
        m_failure = kCannotWrite;
        return false;
    }
    m_file = std::make_shared<File>();
    m_file->path = file.fileName();
    file.close();
    m_writer = std::make_unique<QFile>(m_file->path);
    // The held bytes go in first, so that later pieces follow them in order.
    if (!m_writer->open(QIODevice::WriteOnly | QIODevice::Append) || !write(m_held)) {
        m_failure = kCannotWrite;
        return false;
    }
    m_held = QByteArray();
    return true;
}

bool DownloadSpool::take(QIODevice &device)
{
    // A failure is final: a body with a gap must not go on growing.
    if (!m_failure.isEmpty()) {
        return false;
    }
    const qint64 available = device.bytesAvailable();
    if (available <= 0) {
        return true;
    }
    // Decided before reading: with 15 MiB held and 2 MiB waiting, 17 exceeds 16 and the body moves
    // first; exactly 16 stays in memory.
    if (!m_file && m_size + available > g_heldBytes && !spill()) {
        return false;
    }
    if (!m_file) {
        // Copied once, straight into the body's own room.
        const qsizetype had = m_held.size();
        m_held.resize(had + available);
        const qint64 read = device.read(m_held.data() + had, available);
        // Cut back to what was really read; an error (-1) adds nothing.
        m_held.resize(had + std::max<qint64>(read, 0));
        m_size += std::max<qint64>(read, 0);
        return true;
    }
    const QByteArray piece = device.read(available);
    if (!write(piece)) {
        m_failure = kCannotWrite;
        return false;
    }
    m_size += piece.size();
    return true;
}

bool DownloadSpool::write(const QByteArray &bytes)
{
    return m_writer->write(bytes) == bytes.size();
}

CsvReader::NextPiece DownloadSpool::takeText()
{
    if (!m_file) {
        // All of it at once: it is small, and already in memory.
        m_size = 0;
        return CsvReader::wholeText(std::exchange(m_held, QByteArray()));
    }
    // Written out before another thread reads it.
    const bool flushed = m_writer->flush();
    m_writer.reset();
    if (!flushed) {
        throw Failure(kCannotWrite);
    }
    struct Reading
    {
        // Declared before the file so that it is destroyed after it: the file is closed, then
        // removed.
        std::shared_ptr<File> owner;
        std::unique_ptr<QFile> file;
    };
    auto reading = std::make_shared<Reading>();
    reading->owner = std::move(m_file);
    m_size = 0;
    // Copied, so a later change of the setting does not reach a reading under way.
    const qint64 pieceBytes = g_pieceBytes;
    return [reading, pieceBytes](QByteArray &buffer) {
        if (!reading->file) {
            // Opened on the thread that reads it.
            reading->file = std::make_unique<QFile>(reading->owner->path);
            if (!reading->file->open(QIODevice::ReadOnly)) {
                throw Failure(u"No se pudo leer la descarga guardada en un archivo temporal"_s);
            }
        }
        const qsizetype had = buffer.size();
        // Appends after what the caller left: 3 bytes kept and 100 read give 103. At the end the
        // buffer returns to its former size.
        buffer.resize(had + pieceBytes);
        const qint64 count = reading->file->read(buffer.data() + had, pieceBytes);
        if (count < 0) {
            throw Failure(u"No se pudo leer la descarga guardada en un archivo temporal"_s);
        }
        buffer.resize(had + count);
        return count > 0;
    };
}
