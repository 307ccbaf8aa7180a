#include "desktop_platform.h"

#include "core/failure.h"
#include "core/file_error_text.h"
#include "services/safe_file_name.h"
#include "ui/widgets/awaited_dialog.h"

#include <QCoroProcess>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

#ifndef Q_OS_WIN
// The toolkit's own file dialog (where the system offers none) words the modified dates in the system's language,
// not in the program's: the dates are worded again here, in the program's locale.
class ProgramLocaleDates final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        constexpr int kModifiedColumn = 3;
        if (role == Qt::DisplayRole && index.column() == kModifiedColumn) {
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                if (modified.isValid()) {
                    return QLocale().toString(modified, QLocale::ShortFormat);
                }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};
#endif

// Shows the dialog and waits for its answer: the chosen file, or nothing when cancelled.
QCoro::Task<std::optional<QString>> chosenFile(QPointer<QFileDialog> dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
#ifndef Q_OS_WIN
    // Windows shows its own dialog, in the system's language throughout.
    dialog->setProxyModel(new ProgramLocaleDates(dialog));
#endif
    // Deleted only after the wait: a dialog that deletes itself on close would drop the queued wake-up.
    const int result = co_await finishedResult(dialog.data());
    if (!dialog) {
        co_return std::nullopt;
    }
    dialog->deleteLater();
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().first();
}

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
// The browsers that the desktop's link opener falls back to when no handler is registered.
bool anyBrowserInstalled()
{
    const QString fromEnvironment = qEnvironmentVariable("BROWSER").section(u':', 0, 0).section(u' ', 0, 0);
    if (!fromEnvironment.isEmpty() && !QStandardPaths::findExecutable(fromEnvironment).isEmpty()) {
        return true;
    }
    for (const auto *name : {"x-www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
                             "google-chrome", "epiphany", "konqueror", "falkon"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty()) {
            return true;
        }
    }
    return false;
}

// The desktop file registered for a link scheme ("x-scheme-handler/https"), if any.
bool schemeHandlerRegistered(const QString &scheme)
{
    const QString query = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (query.isEmpty()) {
        return false;
    }
    QProcess process;
    process.start(query, {u"query"_s, u"default"_s, u"x-scheme-handler/"_s + scheme});
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(500);
        return false;
    }
    return process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
}
#endif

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

QString DesktopPlatform::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Preferences &DesktopPlatform::preferences()
{
    return *m_preferences;
}

bool DesktopPlatform::canLaunchUrl(const QUrl &url)
{
    return canOpen(url);
}

bool DesktopPlatform::canOpen(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
#if defined(Q_OS_WIN)
    // A scheme can be opened when some program has registered itself for it.
    const QSettings classes(u"HKEY_CLASSES_ROOT\\"_s + scheme, QSettings::NativeFormat);
    return classes.contains(u"URL Protocol"_s) || classes.childGroups().contains(u"shell"_s, Qt::CaseInsensitive);
#elif defined(Q_OS_MACOS)
    return !scheme.isEmpty();
#else
    // Links go to the desktop's opener; it needs a handler for the scheme, or, for web links, a browser.
    if (scheme == u"file"_s) {
        return !QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty();
    }
    const bool web = scheme == u"http"_s || scheme == u"https"_s;
    if (web && anyBrowserInstalled()) {
        return true;
    }
    return !QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty() && schemeHandlerRegistered(scheme);
#endif
}

bool DesktopPlatform::launchUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QCoro::Task<std::optional<QString>> DesktopPlatform::pickFileToOpen(QWidget *parent, QString title, QString filter)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!filter.isEmpty()) {
        dialog->setNameFilter(filter);
    }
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

QCoro::Task<bool> DesktopPlatform::share(QWidget *, QStringList files, QString text, QString subject)
{
    if (files.isEmpty()) {
        co_return false;
    }
    const QString file = QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
#ifdef Q_OS_WIN
    // Explorer with the file selected in its folder, from where it can be sent anywhere; it takes no text.
    Q_UNUSED(text);
    Q_UNUSED(subject);
    // Explorer reads "/select," and the path as one word; Windows names cannot hold a quote.
    QProcess explorer;
    explorer.setProgram(u"explorer.exe"_s);
    explorer.setNativeArguments(u"/select,\""_s + file + u'"');
    co_return explorer.startDetached();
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
                    co_return true;
                }
            } else if (process->state() != QProcess::NotRunning) {
                QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
                co_return true;
            } else {
                process->deleteLater();
            }
        }
    }
    // Otherwise the folder holding the file, in the desktop's file manager. The opener is run and heard out:
    // it starts even where nothing can open a folder, and only its exit says so.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty()) {
        co_return QDesktopServices::openUrl(folder);
    }
    QPointer<QProcess> process = new QProcess;
    process->start(opener, {folder.toString()});
    const bool finished = co_await qCoro(process.data()).waitForFinished(10'000);
    if (!process) {
        co_return false;
    }
    if (!finished && process->state() != QProcess::NotRunning) {
        // Still busy opening it: taken.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return true;
    }
    const bool opened = finished && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    co_return opened;
#endif
}

QCoro::Task<std::shared_ptr<QPrinter>> DesktopPlatform::choosePrinter(QWidget *parent, QString jobName)
{
#ifdef Q_OS_WIN
    // Without a printer the system's print dialog does not open at all: say why nothing happens.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        throw Failure(u"No hay ninguna impresora instalada."_s);
    }
#endif
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                       QPageLayout::Millimeter));
    printer->setFullPage(true);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = co_await finishedResult(dialog.data());
    // Gone before the printer it points to.
    delete dialog.data();
    if (result != QDialog::Accepted) {
        co_return std::shared_ptr<QPrinter>();
    }
    co_return printer;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // Said before trying: some systems answer a name over the limit only with "file not found".
    if (!fileNameFitsSystem(QFileInfo(path).fileName())) {
        throw Failure(u"No se pudo escribir el archivo: El nombre del archivo es demasiado largo"_s);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw Failure(u"No se pudo escribir el archivo: "_s + fileErrorText(file));
    }
}
