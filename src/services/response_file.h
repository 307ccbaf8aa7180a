#pragma once

#include "csv_reader.h"
#include "import_summary.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A response file the user picked instead of a published sheet: the same columns, written by whatever
// spreadsheet saved it.
namespace ResponseFile {

// The largest file read. A file is read in pieces, never held whole, so its size costs time, not memory.
inline constexpr qint64 kMaxBytes = 1000LL * 1000 * 1000;

// A response file read as UTF-8, a piece at a time, whatever spreadsheet saved it (see decodeText): the file is
// read through once to learn its encoding, then again as its rows are imported.
class Reader
{
public:
    // Fails with a Spanish message when the file is missing, unreadable, over the limit, blank, or not in the
    // encoding its byte-order mark names.
    explicit Reader(QString path);

    // The text from its start (byte-order marks left out), as UTF-8; fails with a Spanish message when the file
    // can no longer be read. shown, when given, is told the share of the file read so far (0 to 100) each time
    // it grows by at least one.
    CsvReader::NextPiece pieces(std::function<void(int percent)> shown = {}) const;

    enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1252 };
    Encoding encoding() const { return m_encoding; }

private:
    QString m_path;
    qint64 m_size = 0;
    Encoding m_encoding = Encoding::Utf8;
    // The byte-order marks at the start, left out of the text.
    qint64 m_skipped = 0;
};

// How much of a file is read at once (tests shorten it).
inline constexpr qint64 kPieceBytes = 4LL * 1024 * 1024;
void setPieceBytes(qint64 bytes);

// UTF-8 (a byte-order mark is dropped), UTF-16 with its byte-order mark, or Windows-1252 when the bytes are
// not valid UTF-8: what spreadsheets write when they save as CSV. Fails when the text is blank.
QString decodeText(const QByteArray &bytes);
// "Se importaron 950 respuestas de encuestas.csv; 50 filas no se pudieron leer (la primera: fila 12, fecha
// no válida)", or "No hay respuestas nuevas en encuestas.csv" when nothing was new.
QString outcomeMessage(const ImportSummary &summary, const QString &fileName);

} // namespace ResponseFile
