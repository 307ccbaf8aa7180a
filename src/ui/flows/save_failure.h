#pragma once

#include <QString>

// What a form shows when its save failed (called inside the handler that caught the failure): a file held by
// another program, one that cannot be written or a full disk is named as such; anything else is "Error al
// guardar: " with the failure's text. notSaved ends the sentence: "no se guardó la encuesta".
QString saveFailureText(const QString &notSaved);

// Said when a user's change waits for the program's own import to end before it is stored.
inline QString savedAfterImportText()
{
    return QStringLiteral("Se guardará al terminar la importación");
}
