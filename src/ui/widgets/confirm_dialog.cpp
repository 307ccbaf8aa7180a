/*
 * Builds a two-button question, shows it without blocking the event loop and turns the way it
 * closed into a yes or no. The buttons only accept or reject the dialog; acceptedValue() waits for
 * that and deletes the dialog afterwards.
 */
#include "ui/widgets/confirm_dialog.h"

#include "ui/widgets/awaited_dialog.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/wrapping_label.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QCoro::Task<bool> confirmDestructive(QWidget *parent, QString title, QString text)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"confirmDialog"_s);
    dialog->setWindowTitle(title);
    // A click outside it counts as "Cancelar".
    DialogBarrier::install(dialog);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    auto *heading = new QLabel(title, dialog);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    heading->setFont(headingFont);
    column->addWidget(heading);
    // Wrapped anywhere, so a long name without spaces keeps its closing quote and question mark.
    auto *body = new WrappingLabel(text, dialog);
    body->setObjectName(u"confirmText"_s);
    column->addWidget(body);
    auto *cancel = new QPushButton(u"Cancelar"_s, dialog);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setProperty("role", u"text"_s);
    auto *remove = new QPushButton(u"Eliminar"_s, dialog);
    remove->setObjectName(u"deleteButton"_s);
    remove->setProperty("role", u"danger"_s);
    column->addLayout(Widgets::buttonRow({cancel, remove}));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);
    // Enter or Space pressed straight away therefore cancels instead of deleting.
    cancel->setFocus();
    // Needs the barrier installed above and the finished layout, which it measures. The 360 gives
    // way in a narrow window: one 380 wide leaves 380 - 2 * 24 = 332.
    DialogBarrier::fitToWindow(dialog, 360);
    // The reader gives true on acceptance; rejection or destruction leaves the optional empty,
    // which becomes false.
    const std::optional<bool> confirmed = co_await acceptedValue(dialog, [](QDialog *) { return true; });
    co_return confirmed.value_or(false);
}
