#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <type_traits>

// Shows the dialog and waits until it finishes; gives its result. Some dialogs finish inside show(): Windows runs
// its print dialog to the end there. Their answer is caught before showing, and the wait is then skipped.
inline QCoro::Task<int> finishedResult(QDialog *dialog)
{
    auto early = std::make_shared<std::optional<int>>();
    const QMetaObject::Connection caught =
        QObject::connect(dialog, &QDialog::finished, dialog, [early](int result) { *early = result; });
    QPointer<QDialog> open(dialog);
    dialog->show();
    QObject::disconnect(caught);
    if (early->has_value()) {
        co_return early->value();
    }
    if (!open) {
        co_return QDialog::Rejected;
    }
    co_return co_await qCoro(dialog, &QDialog::finished);
}

// Shows the dialog and waits for it to close. When it was accepted, gives what read(dialog) gives; when it was
// closed any other way, or destroyed meanwhile, nothing. The dialog is deleted afterwards, later: one that deleted
// itself on close would be gone before the queued wake-up.
template <typename Dialog, typename Read>
QCoro::Task<std::optional<std::invoke_result_t<Read &, Dialog *>>> acceptedValue(Dialog *dialog, Read read)
{
    QPointer<Dialog> open(dialog);
    const int result = co_await finishedResult(dialog);
    std::optional<std::invoke_result_t<Read &, Dialog *>> value;
    if (open) {
        if (result == QDialog::Accepted) {
            value = read(open.data());
        }
        open->deleteLater();
    }
    co_return value;
}
