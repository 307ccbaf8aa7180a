#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <type_traits>

// Shows the dialog and waits for it to close. When it was accepted, gives what read(dialog) gives; when it was
// closed any other way, or destroyed meanwhile, nothing. The dialog is deleted afterwards, later: one that deleted
// itself on close would be gone before the queued wake-up.
template <typename Dialog, typename Read>
QCoro::Task<std::optional<std::invoke_result_t<Read &, Dialog *>>> acceptedValue(Dialog *dialog, Read read)
{
    QPointer<Dialog> open(dialog);
    dialog->show();
    const int result = co_await qCoro(static_cast<QDialog *>(dialog), &QDialog::finished);
    std::optional<std::invoke_result_t<Read &, Dialog *>> value;
    if (open) {
        if (result == QDialog::Accepted) {
            value = read(open.data());
        }
        open->deleteLater();
    }
    co_return value;
}
