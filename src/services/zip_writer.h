#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

// A zip archive built in memory by minizip: entries added whole or streamed (a large XML part is written as it is
// made, never held twice). Fails with a Spanish message.
class ZipWriter final
{
    Q_DISABLE_COPY_MOVE(ZipWriter)

public:
    enum class Compression { Deflate, Store };

    ZipWriter();
    ~ZipWriter();

    void add(const QString &name, const QByteArray &bytes, Compression compression = Compression::Deflate);

    // The device the entry's bytes go through until endEntry(); owned by the writer.
    QIODevice *beginEntry(const QString &name, Compression compression = Compression::Deflate);
    void endEntry();

    // Writes the central directory and gives the archive; nothing can be added afterwards.
    QByteArray finish();

private:
    class Entry;
    struct Archive;

    std::unique_ptr<Archive> m_archive;
    std::unique_ptr<Entry> m_entry;
};
