#pragma once

#include "platform/platform_services.h"

#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// The desktop for tests: documents and preferences in a temporary folder, dialogs answered in advance,
// opened links recorded.
class FakePlatform final : public PlatformServices
{
public:
    FakePlatform();
    ~FakePlatform() override;

    QString documentsFolder() override;
    QString dataFolder() override;
    Preferences &preferences() override;
    bool canLaunchUrl(const QUrl &url) override;
    bool launchUrl(const QUrl &url) override;
    QCoro::Task<std::optional<QString>> pickFileToOpen(QWidget *parent, QString title, QString filter) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget *parent, QString title, QString suggestedName,
                                                 QString filter, QByteArray bytes) override;
    QCoro::Task<bool> share(QWidget *parent, QStringList files, QString text, QString subject) override;
    QCoro::Task<std::shared_ptr<QPrinter>> choosePrinter(QWidget *parent, QString jobName) override;

    QString root() const { return m_dir.path(); }
    // Drops the preferences object so a fresh one reads the file again.
    void reopenPreferences();

    // Answers for the next dialogs; nullopt means cancelled.
    std::optional<QString> nextOpenFile;
    QString lastOpenFilter;
    std::optional<QString> nextSavePath;
    bool launchable = true;
    // What launchUrl answers (the link is recorded either way).
    bool launchSucceeds = true;

    QList<QUrl> launched;
    QString lastSaveTitle;
    QString lastSuggestedName;
    int openDialogs = 0;
    int saveDialogs = 0;

    // Share sheet: every call in order; a set failure message makes the next calls fail with it.
    struct ShareCall
    {
        QStringList files;
        QString text;
        QString subject;
    };
    QList<ShareCall> shares;
    QString shareFailure;
    bool shareTaken = true; // false: nothing on the desktop can take the files

    // Print dialog: the printer writes a PDF to this path; nullopt means cancelled.
    std::optional<QString> nextPrintPath;
    QString lastPrintJobName;
    int printDialogs = 0;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_preferences;
};

// Sets up the database singleton over a fresh fake desktop without any window.
void resetDatabase(FakePlatform &platform);
