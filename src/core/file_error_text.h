#pragma once

#include <QString>

class QFileDevice;

// What went wrong with a file, in Spanish. The toolkit's own texts come from the system, in English on most
// machines ("File name too long", "Failure to write block"): the known ones are translated, and any other is
// replaced by the kind of failure the file reports.
QString fileErrorText(const QFileDevice &file);
QString fileErrorText(int fileError, const QString &systemText);
