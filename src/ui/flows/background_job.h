#pragma once

#include "core/worker.h"
#include "services/report_cancelled.h"

#include <QCoroTask>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QTimer>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <optional>

// Runs long report work on a worker thread so the window keeps answering. When it takes longer than half a
// second a modal progress dialog appears with its own text for the count done; its "Cancelar" stops the work.
// Gives the work's result, nothing when cancelled, or rethrows the work's failure. The work touches no widget.
namespace BackgroundJob {

inline constexpr int kProgressDelayMs = 500;
inline constexpr int kProgressPollMs = 100;

// The work reports progress through this; it answers false once the user cancelled.
using Progress = std::function<bool(qint64 done)>;

template <typename T>
QCoro::Task<std::optional<T>> run(QWidget *parent, QString title, std::function<QString(qint64)> describe,
                                  qint64 total, std::function<T(const Progress &)> work)
{
    // What the worker and the window share: the count done, read by the window a few times a second, and the
    // user's cancellation, read by the work.
    struct Shared
    {
        std::atomic<qint64> done {0};
        std::atomic_bool cancelled {false};
        bool finished = false; // window's thread only
    };
    auto shared = std::make_shared<Shared>();
    const int range = int(std::min<qint64>(total, INT_MAX));

    QPointer<QProgressDialog> dialog = new QProgressDialog(parent);
    dialog->setObjectName(QStringLiteral("progressDialog"));
    dialog->setWindowTitle(title);
    dialog->setLabelText(describe(0));
    dialog->setCancelButtonText(QStringLiteral("Cancelar"));
    dialog->setRange(0, range);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(INT_MAX); // shown by the timer below, never on its own
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->hide();
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [shared] { shared->cancelled = true; });
    auto *poll = new QTimer(dialog);
    poll->setInterval(kProgressPollMs);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, shared, describe, range] {
        const int value = int(std::min<qint64>(shared->done.load(), range));
        dialog->setValue(value);
        dialog->setLabelText(describe(value));
    });
    poll->start();
    QTimer::singleShot(kProgressDelayMs, dialog, [dialog, shared] {
        if (!shared->finished) {
            dialog->show();
        }
    });

    auto job = [shared, work]() -> std::optional<T> {
        try {
            const Progress progress = [&shared](qint64 done) {
                shared->done = done;
                return !shared->cancelled.load();
            };
            return work(progress);
        } catch (const ReportCancelled &) {
            // Nothing to give back; the caller sees the cancellation.
            return std::nullopt;
        }
    };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<std::optional<T>> running = Worker::run(std::move(job));
    std::optional<T> result;
    try {
        result = co_await running;
    } catch (...) {
        shared->finished = true;
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
        throw;
    }
    shared->finished = true;
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
    if (shared->cancelled) {
        co_return std::nullopt;
    }
    co_return result;
}

} // namespace BackgroundJob
