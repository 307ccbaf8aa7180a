/*
 * Stands in for the desktop by answering each request from public fields that a test sets
 * beforehand, and by recording what was asked in counters, last values and lists. The answers are
 * not used up: they stay in force until the test changes them. Files live under one temporary
 * folder that is removed with the object, while saving and printing go to whatever path the test
 * gives.
 */
#include "fake_platform.h"

#include "platform/desktop_platform.h"

#include "core/failure.h"
#include "core/project.h"
#include "core/survey.h"
#include "storage/database_helper.h"

#include <QDir>
#include <QPrinter>

using namespace Qt::StringLiterals;

FakePlatform::FakePlatform()
{
    // Only the documents folder is created here; the data folder is just a path until something
    // makes it.
    QDir(m_dir.path()).mkpath(u"Documents"_s);
    reopenPreferences();
}

FakePlatform::~FakePlatform() = default;

QString FakePlatform::documentsFolder()
{
    return m_dir.filePath(u"Documents"_s);
}

QString FakePlatform::dataFolder()
{
    return m_dir.filePath(u"Datos"_s);
}

Preferences &FakePlatform::preferences()
{
    return *m_preferences;
}

void FakePlatform::reopenPreferences()
{
    // The old object must be gone before the new one reads the file; a plain assignment would
    // build the new one first. References obtained from preferences() earlier become invalid.
    m_preferences.reset();
    m_preferences = std::make_unique<Preferences>(m_dir.filePath(u"preferences.ini"_s));
}

bool FakePlatform::canLaunchUrl(const QUrl &)
{
    return launchable;
}

bool FakePlatform::launchUrl(const QUrl &url)
{
    launched.append(url);
    return launchSucceeds;
}

QCoro::Task<std::optional<QString>> FakePlatform::pickFileToOpen(QWidget *, QString, QString filter)
{
    ++openDialogs;
    lastOpenFilter = filter;
    // A copy: co_return of an lvalue moves from it in this coroutine library.
    std::optional<QString> answer = nextOpenFile;
    co_return answer;
}

QCoro::Task<std::optional<QString>> FakePlatform::saveFile(QWidget *, QString title, QString suggestedName, QString,
                                                           QByteArray bytes)
{
    ++saveDialogs;
    lastSaveTitle = title;
    lastSuggestedName = suggestedName;
    // A cancelled save still counts as a dialog but writes nothing.
    if (nextSavePath) {
        writeFileAtomically(*nextSavePath, bytes);
    }
    std::optional<QString> answer = nextSavePath;
    co_return answer;
}

QCoro::Task<bool> FakePlatform::share(QWidget *, QStringList files, QString text, QString subject)
{
    // Recorded before the failure check, so a call that throws is in the list too.
    shares.append(ShareCall {files, text, subject});
    if (!shareFailure.isEmpty()) {
        throw Failure(shareFailure);
    }
    const bool taken = shareTaken;
    co_return taken;
}

QCoro::Task<std::shared_ptr<QPrinter>> FakePlatform::choosePrinter(QWidget *, QString jobName)
{
    ++printDialogs;
    lastPrintJobName = jobName;
    if (!nextPrintPath) {
        co_return std::shared_ptr<QPrinter>();
    }
    // A printer that prints to a PDF file, set up as the real dialog would leave it.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(*nextPrintPath);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                       QPageLayout::Millimeter));
    // Puts the painter's origin at the paper's corner instead of inside the 20 mm margins.
    printer->setFullPage(true);
    co_return printer;
}

void resetDatabase(FakePlatform &platform)
{
    qRegisterMetaType<Project>();
    qRegisterMetaType<Survey>();
    DatabaseHelper &db = DatabaseHelper::instance();
    // The singleton outlives each test, so whatever the previous one left open is closed before
    // the new host is set.
    db.close();
    db.forgetName();
    db.setHost(&platform);
}
