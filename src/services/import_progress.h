#pragma once

#include <QAtomicInt>
#include <QObject>
#include <QString>

// What a running sheet import is doing, for a progress indicator. Emitted from the import's worker thread
// too: receivers in the window's thread get it through a queued call.
class ImportProgress final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks the import to stop: the download is dropped and nothing is stored. Window thread.
    void cancel()
    {
        m_cancelled.storeRelaxed(1);
        Q_EMIT cancelRequested();
    }
    // Read by the worker too, just before it commits.
    bool isCancelled() const { return m_cancelled.loadRelaxed() != 0; }

Q_SIGNALS:
    // A short Spanish text for the user ("Guardando respuestas: 40 %").
    void changed(const QString &text);
    void cancelRequested();

private:
    QAtomicInt m_cancelled;
};
