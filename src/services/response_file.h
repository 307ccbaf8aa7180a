#pragma once

#include "import_summary.h"

#include <QByteArray>
#include <QString>

// A response file the user picked instead of a published sheet: the same columns, written by whatever
// spreadsheet saved it.
namespace ResponseFile {

// The largest file read; a response file is a few megabytes even with a hundred thousand rows.
inline constexpr qint64 kMaxBytes = 100LL * 1000 * 1000;

// The file's bytes; fails with a Spanish message when it is missing, unreadable, empty or over the limit.
QByteArray readBytes(const QString &path);

// UTF-8 (a byte-order mark is dropped), UTF-16 with its byte-order mark, or Windows-1252 when the bytes are
// not valid UTF-8: what spreadsheets write when they save as CSV. Fails when the text is blank.
QString decodeText(const QByteArray &bytes);
// The same text as UTF-8 bytes; a file already in UTF-8 is taken as it is, not decoded.
QByteArray utf8Text(QByteArray bytes);

// "Se importaron 950 respuestas de encuestas.csv; 50 filas no se pudieron leer (la primera: fila 12, fecha
// no válida)", or "No hay respuestas nuevas en encuestas.csv" when nothing was new.
QString outcomeMessage(const ImportSummary &summary, const QString &fileName);

} // namespace ResponseFile
