#pragma once

#include "csv_reader.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QIODevice;

// The body of a download as it arrives: held in memory while small, moved to a temporary file once it grows, so
// that a large sheet never has to fit in memory. Filled on the thread that receives it; its text may then be read
// on another.
class DownloadSpool
{
public:
    DownloadSpool();
    ~DownloadSpool();
    DownloadSpool(const DownloadSpool &) = delete;
    DownloadSpool &operator=(const DownloadSpool &) = delete;

    // What stays in memory; a larger body goes to a file.
    static constexpr qint64 kHeldBytes = 16LL * 1024 * 1024;

    // Makes room at once for a body of the announced length, when it will stay in memory.
    void expect(qint64 length);
    // Takes what the device holds. False when the temporary file could not be written: failure() says why.
    bool take(QIODevice &device);
    qint64 size() const { return m_size; }
    const QString &failure() const { return m_failure; }

    // The body from its start, a piece at a time; the spool is left empty, and its file goes once the text has
    // been read or given up. Fails with a Spanish message when the file could not be finished.
    CsvReader::NextPiece takeText();

    // Files of downloads a killed program left behind (no other copy of the program runs when called).
    static void removeLeftovers();
    // Where the files go (tests point it elsewhere).
    static void setFolder(const QString &folder);
    // Tests lower what stays in memory, which is also the size of the pieces read back from the file.
    static void setHeldBytes(qint64 bytes);

private:
    bool spill();
    bool write(const QByteArray &bytes);

    struct File;
    QByteArray m_held;
    std::shared_ptr<File> m_file;
    std::unique_ptr<QFile> m_writer;
    qint64 m_size = 0;
    QString m_failure;
};
