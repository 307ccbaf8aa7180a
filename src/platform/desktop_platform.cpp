#include "desktop_platform.h"

#include "core/failure.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Shows the dialog and waits for its answer: the chosen file, or nothing when cancelled.
QCoro::Task<std::optional<QString>> chosenFile(QPointer<QFileDialog> dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    // Deleted only after the wait: a dialog that deletes itself on close would drop the queued wake-up.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) {
        co_return std::nullopt;
    }
    dialog->deleteLater();
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().first();
}

} // namespace

DesktopPlatform::DesktopPlatform()
    : m_preferences(std::make_unique<Preferences>())
{
}

DesktopPlatform::~DesktopPlatform() = default;

QString DesktopPlatform::documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

Preferences &DesktopPlatform::preferences()
{
    return *m_preferences;
}

bool DesktopPlatform::canLaunchUrl(const QUrl &url)
{
    return url.isValid() && !url.scheme().isEmpty();
}

bool DesktopPlatform::launchUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QCoro::Task<std::optional<QString>> DesktopPlatform::pickFileToOpen(QWidget *parent)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    co_return co_await chosenFile(dialog);
}

QCoro::Task<std::optional<QString>> DesktopPlatform::saveFile(QWidget *parent, QString title, QString suggestedName,
                                                              QString filter, QByteArray bytes)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(documentsFolder());
    dialog->selectFile(suggestedName);
    if (!filter.isEmpty()) {
        dialog->setNameFilter(filter);
    }
    const std::optional<QString> path = co_await chosenFile(dialog);
    if (path) {
        writeFileAtomically(*path, bytes);
    }
    co_return path;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw Failure(u"No se pudo escribir el archivo: "_s + file.errorString());
    }
}
