#include "zip_writer.h"

#include "core/failure.h"

#include <algorithm>
#include <cstring>

#ifdef TAMSEL_MINIZIP_IN_XLSXWRITER
#include <xlsxwriter/third_party/zip.h>
#else
#include <minizip/zip.h>
#endif

#ifdef TAMSEL_MINIZIP_AT_RUNTIME
#include <QLibrary>
#endif

using namespace Qt::StringLiterals;

namespace {

// Every call this file makes into the library.
#define TAMSEL_MINIZIP_CALLS(X)                                                                                      \
    X(zipOpen2_64) X(zipOpenNewFileInZip64) X(zipWriteInFileInZip) X(zipCloseFileInZip) X(zipClose)

// The library's calls. Debian's shared library is loaded the first time a document is written, not with the
// program, which would pay for it at every start. The Windows build calls the zip functions that its static
// Excel library carries.
struct Minizip
{
#define TAMSEL_MINIZIP_POINTER(name) decltype(&::name) name = nullptr;
    TAMSEL_MINIZIP_CALLS(TAMSEL_MINIZIP_POINTER)
#undef TAMSEL_MINIZIP_POINTER
};

#ifdef TAMSEL_MINIZIP_AT_RUNTIME

struct LoadedMinizip
{
    Minizip calls;
    QString failure;
};

// Loaded once, and never unloaded.
LoadedMinizip loadMinizip()
{
    static QLibrary library(u"minizip"_s, QString::fromLatin1(TAMSEL_MINIZIP_SOVERSION));
    if (!library.load()) {
        return {{}, library.errorString()};
    }
    LoadedMinizip loaded;
#define TAMSEL_MINIZIP_RESOLVE(name)                                                                                 \
    loaded.calls.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                               \
    if (loaded.calls.name == nullptr) {                                                                             \
        return {{}, u"falta "_s + QLatin1StringView(#name) + u" en "_s + library.fileName()};                       \
    }
    TAMSEL_MINIZIP_CALLS(TAMSEL_MINIZIP_RESOLVE)
#undef TAMSEL_MINIZIP_RESOLVE
    return loaded;
}

const Minizip &mz()
{
    static const LoadedMinizip loaded = loadMinizip();
    if (!loaded.failure.isEmpty()) {
        throw Failure(u"No se pudo cargar la biblioteca que escribe los archivos zip ("_s + loaded.failure + u')');
    }
    return loaded.calls;
}

#else

const Minizip &mz()
{
    static const Minizip linked {
#define TAMSEL_MINIZIP_ADDRESS(name) &::name,
        TAMSEL_MINIZIP_CALLS(TAMSEL_MINIZIP_ADDRESS)
#undef TAMSEL_MINIZIP_ADDRESS
    };
    return linked;
}

#endif

// Fast deflate: the parts are mostly repeated markup, which the fastest level already shrinks several times.
constexpr int kLevel = 1;

} // namespace

// The archive's bytes, which minizip reaches through the file functions below: it writes ahead, and seeks back
// to complete each entry's local header.
struct ZipWriter::Archive
{
    QByteArray bytes;
    qint64 position = 0;
    zipFile zip = nullptr;

    static voidpf ZCALLBACK open(voidpf opaque, const void *, int) { return opaque; }
    static uLong ZCALLBACK read(voidpf, voidpf, void *, uLong) { return 0; }
    static uLong ZCALLBACK write(voidpf, voidpf stream, const void *buffer, uLong size)
    {
        auto *self = static_cast<Archive *>(stream);
        const qint64 end = self->position + qint64(size);
        if (end > self->bytes.size()) {
            if (end > self->bytes.capacity()) {
                self->bytes.reserve(std::max(end, 2 * self->bytes.capacity()));
            }
            self->bytes.resize(end);
        }
        std::memcpy(self->bytes.data() + self->position, buffer, size);
        self->position = end;
        return size;
    }
    static ZPOS64_T ZCALLBACK tell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<Archive *>(stream)->position); }
    static long ZCALLBACK seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
    {
        auto *self = static_cast<Archive *>(stream);
        qint64 base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
            base = self->position;
        } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
            base = self->bytes.size();
        }
        const qint64 target = base + qint64(offset);
        if (target < 0 || target > self->bytes.size()) {
            return -1;
        }
        self->position = target;
        return 0;
    }
    static int ZCALLBACK close(voidpf, voidpf) { return 0; }
    static int ZCALLBACK error(voidpf, voidpf) { return 0; }
};

// What a streamed entry's writes go through. The XML writer hands over a few bytes at a time: they are gathered
// and given to minizip in large pieces.
class ZipWriter::Entry final : public QIODevice
{
public:
    explicit Entry(zipFile zip)
        : m_zip(zip)
    {
        m_buffer.reserve(kChunk);
        open(QIODevice::WriteOnly);
    }

    // Hands what is gathered to minizip; false when it could not take it.
    bool drain()
    {
        const auto size = unsigned(m_buffer.size());
        const bool taken = size == 0 || mz().zipWriteInFileInZip(m_zip, m_buffer.constData(), size) == ZIP_OK;
        m_buffer.clear();
        return taken && !m_failed;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_buffer.size() + size > kChunk && !drain()) {
            m_failed = true;
            return -1;
        }
        if (size >= kChunk) {
            // minizip takes at most 4 GiB a call.
            for (qint64 done = 0; done < size;) {
                const auto piece = unsigned(std::min<qint64>(size - done, 1 << 30));
                if (mz().zipWriteInFileInZip(m_zip, data + done, piece) != ZIP_OK) {
                    m_failed = true;
                    return -1;
                }
                done += piece;
            }
            return size;
        }
        m_buffer.append(data, size);
        return size;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    zipFile m_zip;
    QByteArray m_buffer;
    bool m_failed = false;
};

ZipWriter::ZipWriter()
    : m_archive(std::make_unique<Archive>())
{
    zlib_filefunc64_def functions {};
    functions.zopen64_file = &Archive::open;
    functions.zread_file = &Archive::read;
    functions.zwrite_file = &Archive::write;
    functions.ztell64_file = &Archive::tell;
    functions.zseek64_file = &Archive::seek;
    functions.zclose_file = &Archive::close;
    functions.zerror_file = &Archive::error;
    functions.opaque = m_archive.get();
    m_archive->zip = mz().zipOpen2_64("memoria", APPEND_STATUS_CREATE, nullptr, &functions);
    if (m_archive->zip == nullptr) {
        throw Failure(u"No se pudo empezar el archivo zip"_s);
    }
}

ZipWriter::~ZipWriter()
{
    if (m_archive->zip != nullptr) {
        m_entry.reset();
        mz().zipClose(m_archive->zip, nullptr);
    }
}

QIODevice *ZipWriter::beginEntry(const QString &name, Compression compression)
{
    if (m_archive->zip == nullptr || m_entry) {
        throw Failure(u"No se pudo añadir "_s + name + u" al archivo zip"_s);
    }
    // A fixed time: the same document gives the same bytes.
    zip_fileinfo info {};
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    const QByteArray utf8 = name.toUtf8();
    const bool deflate = compression == Compression::Deflate;
    if (mz().zipOpenNewFileInZip64(m_archive->zip, utf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   deflate ? Z_DEFLATED : 0, deflate ? kLevel : 0, 0)
        != ZIP_OK) {
        throw Failure(u"No se pudo añadir "_s + name + u" al archivo zip"_s);
    }
    m_entry = std::make_unique<Entry>(m_archive->zip);
    return m_entry.get();
}

void ZipWriter::endEntry()
{
    if (!m_entry) {
        return;
    }
    const bool drained = m_entry->drain();
    m_entry.reset();
    if (!drained || mz().zipCloseFileInZip(m_archive->zip) != ZIP_OK) {
        throw Failure(u"No se pudo completar el archivo zip"_s);
    }
}

void ZipWriter::add(const QString &name, const QByteArray &bytes, Compression compression)
{
    QIODevice *device = beginEntry(name, compression);
    if (device->write(bytes) != bytes.size()) {
        throw Failure(u"No se pudo escribir "_s + name + u" en el archivo zip"_s);
    }
    endEntry();
}

QByteArray ZipWriter::finish()
{
    endEntry();
    const int closed = mz().zipClose(m_archive->zip, nullptr);
    m_archive->zip = nullptr;
    if (closed != ZIP_OK) {
        throw Failure(u"No se pudo completar el archivo zip"_s);
    }
    m_archive->bytes.truncate(m_archive->position);
    QByteArray bytes = std::move(m_archive->bytes);
    return bytes;
}
