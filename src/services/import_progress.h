#pragma once

#include <QObject>
#include <QString>

// What a running sheet import is doing, for a progress indicator. Emitted from the import's worker thread
// too: receivers in the window's thread get it through a queued call.
class ImportProgress final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // A short Spanish text for the user ("Guardando respuestas: 40 %").
    void changed(const QString &text);
};
