#pragma once

#include "csv_reader.h"
#include "import_summary.h"
#include "response_timestamp.h"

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
    // outlive the import, and its cancel() stops it with ImportCancelled, nothing stored.
    static QCoro::Task<> importSurveysFromCSV(QString url, QString projectId, ImportProgress *progress = nullptr);

    // The same import from a CSV file the user picked, with the spreadsheets' variants (";" or "," or tab,
    // UTF-8 or Windows-1252, any line end, time stamps without seconds). Rows that cannot be read are
    // skipped and counted instead of failing the import.
    static QCoro::Task<ImportSummary> importSurveysFromFile(QString path, QString projectId,
                                                            ImportProgress *progress = nullptr);

    // How long the server may stay silent before the download is given up (tests shorten it).
    static void setTransferTimeoutMs(int ms);

    // A server that keeps sending a trickle never goes silent: a download is also given up after an overall
    // time, and when, after a grace time, fewer bytes per second arrive than the least rate (tests shorten them).
    static constexpr int kOverallTimeoutMs = 5 * 60 * 1000;
    static constexpr int kRateGraceMs = 60 * 1000;
    static constexpr int kMinBytesPerSecond = 1024;
    static void setDownloadLimits(int overallMs, int rateGraceMs, int minBytesPerSecond);

    // The largest sheet a download may bring (tests lower it). A large body waits in a temporary file, not in
    // memory, and is read from there a piece at a time.
    static constexpr qint64 kMaxDownloadBytes = 500LL * 1000 * 1000;
    static void setMaxDownloadBytes(qint64 bytes);

    // The lower-cased answer of question 1 or 2 (both are asked as yes / don't know / no) as its code 1 to 3.
    static int _mapQuestion1(const QString &lowered);
    // The lower-cased answer of question 3 as its code 1 to 6.
    static int _mapQuestion3(const QString &lowered);

    // The steps after the download, on the sheet's bytes, through the given connection (the program's own
    // when none is given). One import at a time: from the stored-times read to the commit nothing else
    // stores responses.
    static void storeSheet(QByteArray body, const QString &projectId, SQLite::Database *connection = nullptr,
                           ImportProgress *progress = nullptr);
    // The same on a sheet read a piece at a time.
    static void storeSheetText(CsvReader::NextPiece text, const QString &projectId,
                               SQLite::Database *connection = nullptr, ImportProgress *progress = nullptr);

    // How the rows of a response text are read: the published sheet fails the whole import on a row it
    // cannot use (but a time stamp); a file skips such rows and counts them.
    struct Reading
    {
        CsvReader::Options csv {u',', CsvReader::RowEnd::AnyBreak};
        ResponseTimestampRules timestamps;
        bool skipUnreadableRows = false;
    };
    // The steps after decoding, shared by both imports, on the text as UTF-8 (without a byte-order mark at its
    // start), read a piece at a time. Fails, storing nothing, when there were rows after the headings but none could be read.
    static ImportSummary storeResponses(CsvReader::NextPiece text, const QString &projectId,
                                        const Reading &reading, SQLite::Database *connection = nullptr,
                                        ImportProgress *progress = nullptr);

private:
    static QNetworkAccessManager &network();
};
