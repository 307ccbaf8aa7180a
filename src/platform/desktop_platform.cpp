#include "desktop_platform.h"

#include "core/failure.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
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

QCoro::Task<> DesktopPlatform::share(QWidget *, QStringList files, QString text, QString subject)
{
    if (files.isEmpty()) {
        co_return;
    }
    const QString file = QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
#ifdef Q_OS_WIN
    // Explorer with the file selected in its folder, from where it can be sent anywhere.
    if (!QProcess::startDetached(u"explorer.exe"_s, {u"/select,"_s, file})) {
        throw Failure(u"No se pudo abrir el Explorador de archivos"_s);
    }
    co_return;
#else
    // A new message in the user's mail program with the files attached, when the desktop offers one.
    const QString mailer = QStandardPaths::findExecutable(u"xdg-email"_s);
    if (!mailer.isEmpty()) {
        QStringList arguments {u"--subject"_s, subject, u"--body"_s, text};
        for (const QString &attachment : files) {
            arguments << u"--attach"_s << QFileInfo(attachment).absoluteFilePath();
        }
        // On the heap and never killed: a mail program that keeps the launcher waiting goes on running
        // after we stop waiting for it.
        QPointer<QProcess> process = new QProcess;
        process->start(mailer, arguments);
        const bool finished = co_await qCoro(process.data()).waitForFinished(30'000);
        if (process) {
            if (finished) {
                const bool handedOver = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
                process->deleteLater();
                if (handedOver) {
                    co_return;
                }
            } else if (process->state() != QProcess::NotRunning) {
                QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
                co_return;
            } else {
                process->deleteLater();
            }
        }
    }
    // Otherwise the folder holding the file, in the desktop's file manager.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()))) {
        throw Failure(u"No se pudo abrir la carpeta del archivo"_s);
    }
    co_return;
#endif
}

QCoro::Task<std::shared_ptr<QPrinter>> DesktopPlatform::choosePrinter(QWidget *parent, QString jobName)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                       QPageLayout::Millimeter));
    printer->setFullPage(true);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // Gone before the printer it points to.
    delete dialog.data();
    if (result != QDialog::Accepted) {
        co_return std::shared_ptr<QPrinter>();
    }
    co_return printer;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw Failure(u"No se pudo escribir el archivo: "_s + file.errorString());
    }
}
