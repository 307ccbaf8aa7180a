#pragma once

#include <QCoroTask>
#include <QString>

class ImportProgress;
class QNetworkAccessManager;
namespace SQLite {
class Database;
}

// Imports the responses of a published response sheet (CSV) into one project's surveys.
class GoogleSheetsService final
{
public:
    GoogleSheetsService() = delete;

    // Downloads the sheet at url and stores, in one transaction, every response whose time stamp the
    // project does not hold yet. Stores all new responses or none; fails with a Spanish message. Counted as a
    // BulkJob from the request to the commit.
    // Reading and storing run on a worker thread with its own connection; progress, when given, must
    // outlive the import.
    static QCoro::Task<> importSurveysFromCSV(QString url, QString projectId, ImportProgress *progress = nullptr);

    // How long the server may stay silent before the download is given up (tests shorten it).
    static void setTransferTimeoutMs(int ms);

    // The largest sheet a download may bring (tests lower it).
    static constexpr qint64 kMaxDownloadBytes = 100LL * 1000 * 1000;
    static void setMaxDownloadBytes(qint64 bytes);

    static int _mapQuestion1(const QString &lowered);
    static int _mapQuestion3(const QString &lowered);

    // The steps after the download, on the sheet's bytes, through the given connection (the program's own
    // when none is given). One import at a time: from the stored-times read to the commit nothing else
    // stores responses.
    static void storeSheet(QByteArray body, const QString &projectId, SQLite::Database *connection = nullptr,
                           ImportProgress *progress = nullptr);

private:
    static QNetworkAccessManager &network();
};
