#pragma once

#include "storage/preferences.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

// Everything that touches the real desktop. The program uses one DesktopPlatform; tests install a fake
// that records calls, answers dialogs and keeps documents and preferences in a temporary folder.
class PlatformServices : public StorageHost
{
public:
    ~PlatformServices() override = default;

    // Can the system open this address: is there a program for its scheme (a browser for web links)?
    virtual bool canLaunchUrl(const QUrl &url) = 0;
    // Opens the address; false when the system refused or found nothing to open it with.
    virtual bool launchUrl(const QUrl &url) = 0;

    // One existing file; nothing when cancelled. The filter ("Archivos CSV (*.csv)") may be empty: any type.
    virtual QCoro::Task<std::optional<QString>> pickFileToOpen(QWidget *parent, QString title = {},
                                                               QString filter = {}) = 0;
    // Asks where to save, writes the bytes there and gives the chosen path; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QWidget *parent, QString title, QString suggestedName,
                                                         QString filter, QByteArray bytes) = 0;

    // Hands files to the system's share sheet with a text and a subject, and completes once they are handed
    // over: true then, false when nothing on this desktop can take them (no mail program, no file manager).
    virtual QCoro::Task<bool> share(QWidget *parent, QStringList files, QString text, QString subject) = 0;
    // Shows the print dialog for an A4 printer (2 cm margins, painted from the paper's corner) with the job
    // name; gives the printer the user set up, or nothing when cancelled.
    virtual QCoro::Task<std::shared_ptr<QPrinter>> choosePrinter(QWidget *parent, QString jobName) = 0;
};
