#pragma once

#include "services/report_cancelled.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QPointer>
#include <QProgressDialog>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// Runs long report work on a worker thread so the window keeps answering. When it takes longer than half a
// second a modal progress dialog appears with its own text for the count done; its "Cancelar" stops the work.
// Gives the work's result, nothing when cancelled, or rethrows the work's failure. The work touches no widget.
namespace BackgroundJob {

inline constexpr int kProgressDelayMs = 500;

// The work reports progress through this; it answers false once the user cancelled.
using Progress = std::function<bool(qint64 done)>;

template <typename T>
QCoro::Task<std::optional<T>> run(QWidget *parent, QString title, std::function<QString(qint64)> describe,
                                  qint64 total, std::function<T(const Progress &)> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->setProgressRange(0, int(std::min<qint64>(total, INT_MAX)));
    promise->start();

    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    QPointer<QProgressDialog> dialog = new QProgressDialog(parent);
    dialog->setObjectName(QStringLiteral("progressDialog"));
    dialog->setWindowTitle(title);
    dialog->setLabelText(describe(0));
    dialog->setCancelButtonText(QStringLiteral("Cancelar"));
    dialog->setRange(0, int(std::min<qint64>(total, INT_MAX)));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(INT_MAX); // shown by the timer below, never on its own
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->hide();
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, dialog, [dialog, describe](int value) {
        dialog->setValue(value);
        dialog->setLabelText(describe(value));
    });
    auto cancelled = std::make_shared<bool>(false);
    QObject::connect(dialog, &QProgressDialog::canceled, &watcher, [future, cancelled]() mutable {
        *cancelled = true;
        future.cancel();
    });
    QTimer::singleShot(kProgressDelayMs, dialog, [dialog, future] {
        if (!future.isFinished()) {
            dialog->show();
        }
    });

    QThreadPool::globalInstance()->start([promise, work] {
        try {
            const Progress progress = [&promise](qint64 done) {
                promise->setProgressValue(int(std::min<qint64>(done, INT_MAX)));
                return !promise->isCanceled();
            };
            promise->addResult(work(progress));
        } catch (const ReportCancelled &) {
            // Nothing to give back; the caller sees the cancellation.
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });

    if (!future.isFinished()) {
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
    if (*cancelled) {
        co_return std::nullopt;
    }
    if (future.resultCount() > 0) {
        co_return future.result();
    }
    // Rethrows the failure the work stored.
    future.waitForFinished();
    co_return std::nullopt;
}

} // namespace BackgroundJob
