/*
 * Imports response sheets over HTTP from servers on the local machine and checks the stored
 * surveys, or the failure's message and that nothing was added. The usual path is to build the CSV
 * bytes with sheet(), serve them from m_server, call import() with the path, compare the text it
 * returns and read the project's surveys with stored(). RawServer takes over where the exact bytes
 * of the answer matter. The service's time and size limits are static, so cleanup() puts them back
 * after tests that lower them, and each test starts on a scratch database holding one project.
 */
#include "core/failure.h"
#include "core/isi_calculator.h"
#include "core/ulid.h"
#include "services/database_transfer.h"
#include "services/download_spool.h"
#include "services/google_sheets_service.h"
#include "services/import_progress.h"
#include "storage/bulk_job.h"
#include "storage/database_helper.h"
#include "support/failures.h"
#include "support/samples.h"
#include "support/scratch_database.h"
#include "support/sheet_server.h"

#include "support/run_sync.h"

#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Ends in its own CR LF, so rows can be appended directly; a test that wants another line break
// cuts those two bytes off first. realisticSheet() uses other labels and more columns, and is
// imported just the same.
const QByteArray kHeading = "Marca temporal,¿Es factible?,¿Es viable?,¿Qué calidad tiene?,¿Qué vale?,¿Qué mejorar?\r\n";

QByteArray sheet(const QByteArray &rows)
{
    return kHeading + rows;
}

// count responses, one a minute from 1 January 2024.
QByteArray manyRows(int count)
{
    QByteArray rows;
    for (int i = 0; i < count; ++i) {
        // Minute i of the year as a date: i = 1500 gives day 1 + 1500 / 1440 = 2, hour 1500 / 60 %
        // 24 = 1 and minute 0, so "2/1/2024 1:00:00". Each row has its own time, so none is taken
        // for a repeat. The month is fixed, so count must stay within January's 44640 minutes. The
        // comma at the end leaves the last answer empty.
        rows += QByteArray::number(1 + i / 1440) + "/1/2024 " + QByteArray::number(i / 60 % 24) + ":"
            + QByteArray::number(i % 60) + ":00,Sí,No sé,Muy buena,abierta " + QByteArray::number(i) + ",\r\n";
    }
    return rows;
}

// Answers every request on 127.0.0.1 with the same raw bytes, then closes the connection: for answers the
// sheet server would never give (no length, a body cut short).
class RawServer final : public QObject
{
public:
    explicit RawServer(QByteArray answer)
        : m_answer(std::move(answer))
    {
        // Port 0 lets the system pick a free port, which url() then reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A blank line ends the request's headers. The path asked for is not looked
                    // at.
                    if (socket->readAll().contains("\r\n\r\n")) {
                        socket->write(m_answer);
                        // Closes only after the written bytes have gone out. For an answer without
                        // a length, this close is what marks its end.
                        socket->disconnectFromHost();
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url() const { return u"http://127.0.0.1:%1/pub"_s.arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    // The whole answer as sent, status line and headers included.
    QByteArray m_answer;
};

} // namespace

// Importing a published response sheet over HTTP into one project.
class TestSheetImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_store;
    std::unique_ptr<SheetServer> m_server;
    Project m_project;

    // Runs one import; gives the failure's message, or an empty text on success.
    QString import(const QString &path)
    {
        try {
            // Waits for the whole import, so the caller can compare the database as soon as this
            // returns. Failure is caught ahead of std::exception so that its own message is the
            // one returned.
            runSync(GoogleSheetsService::importSurveysFromCSV(m_server->url(path).toString(), m_project.id));
        } catch (const Failure &failure) {
            return failure.message();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    // Reads the database afresh at each call. Tests that look at surveys by position sort them by
    // time first.
    QList<Survey> stored() { return DatabaseHelper::instance().getSurveysByProject(m_project.id); }

private Q_SLOTS:
    void init()
    {
        // The scratch database comes first, because the project is inserted through the shared
        // DatabaseHelper instance.
        m_store = std::make_unique<ScratchDatabase>();
        m_server = std::make_unique<SheetServer>();
        m_project = sampleProject(u"Curso"_s);
        DatabaseHelper::instance().insertProject(m_project);
    }

    void cleanup()
    {
        // Static settings would otherwise carry over into the next test, for instance the 300 ms
        // limit of the stalled server.
        GoogleSheetsService::setTransferTimeoutMs(60000);
        GoogleSheetsService::setMaxDownloadBytes(GoogleSheetsService::kMaxDownloadBytes);
        m_server.reset();
        m_store.reset();
    }

    void realisticSheet()
    {
        // Covers a quoted comma, doubled quotes, a line break inside a cell, answers in other case
        // or without accents, extra columns after the sixth, and a last row with only five cells.
        m_server->serveCsv(u"/pub"_s,
                           "Marca temporal,Factibilidad,Viabilidad,Calidad,Valioso,Sugerencias,Correo,Extra\r\n"
                           "5/3/2024 9:05:07,Sí,No sé,Muy buena,\"Me gustó, mucho\",\"Dijo \"\"bien\"\"\nfin\",a@b.c,x\r\n"
                           "15/03/2024 10:23:45,NO SÉ,si,No sé qué decir,007,,y,z\r\n"
                           "16/03/2024 08:00:00,No,No,No tiene ninguna calidad,nada\r\n");
        QCOMPARE(import(u"/pub"_s), QString());
        QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 3);
        std::sort(surveys.begin(), surveys.end(), [](const Survey &a, const Survey &b) { return a.createdAt < b.createdAt; });

        // Dates are read day first, with or without leading zeros: "5/3/2024 9:05:07" is 5 March.
        QCOMPARE(surveys[0].createdAt.toIsoString(), u"2024-03-05T09:05:07.000"_s);
        // "Sí" is stored as 1 and "No sé" as 2, and "Muy buena" is the first option for quality;
        // the index for 1, 2, 1 is 2.
        QCOMPARE((QList<int> {surveys[0].question1, surveys[0].question2, surveys[0].question3, surveys[0].isi}),
                 (QList<int> {1, 2, 1, 2}));
        QCOMPARE(surveys[0].openAnswer1, u"Me gustó, mucho"_s);
        QCOMPARE(surveys[0].openAnswer2, u"Dijo \"bien\"\nfin"_s);
        QCOMPARE(surveys[0].origin, u"csv"_s);
        QCOMPARE(surveys[0].projectId, m_project.id);
        // The length of a ULID in its text form.
        QCOMPARE(surveys[0].id.size(), 26);

        // "NO SÉ" gives 2 and "si" gives 1, so neither case nor a missing accent matters.
        QCOMPARE((QList<int> {surveys[1].question1, surveys[1].question2, surveys[1].question3, surveys[1].isi}),
                 (QList<int> {2, 1, 6, 3}));
        QCOMPARE(surveys[1].openAnswer1, u"007"_s); // the respondent's own text, not a number
        QCOMPARE(surveys[1].openAnswer2, u""_s);

        QCOMPARE((QList<int> {surveys[2].question1, surveys[2].question2, surveys[2].question3, surveys[2].isi}),
                 (QList<int> {3, 3, 5, 5}));
        QCOMPARE(surveys[2].openAnswer2, u""_s); // a row of exactly five cells

        // Importing again adds nothing.
        QCOMPARE(import(u"/pub"_s), QString());
        QCOMPARE(stored().size(), 3);
    }

    void emptyAndHeadingOnly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("heading only") << kHeading << QString();
        // A lone line break counts as a heading with no rows, which succeeds; only a body of no
        // bytes at all is an error.
        QTest::newRow("single CR LF") << QByteArray("\r\n") << QString();
        QTest::newRow("empty body") << QByteArray() << u"CSV vacío"_s;
    }

    void emptyAndHeadingOnly()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_server->serveCsv(u"/s"_s, body);
        QCOMPARE(import(u"/s"_s), message);
        QVERIFY(stored().isEmpty());
    }

    void downloadFailures()
    {
        // Nothing is served under this path.
        QCOMPARE(import(u"/missing"_s), u"Error al descargar CSV"_s);

        SheetServer::Answer page;
        page.body = "<html><body>Iniciar sesión</body></html>";
        // The content type is what gives a sign-in page away: it is refused as a failed download
        // instead of being read as rows.
        page.contentType = "text/html; charset=utf-8";
        m_server->serve(u"/login"_s, page);
        QCOMPARE(import(u"/login"_s), u"Error al descargar CSV"_s);

        m_server->serveRedirectChain(u"/three"_s, 3, sheet("1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n"));
        QCOMPARE(import(u"/three"_s), QString());
        QCOMPARE(stored().size(), 1);
        // This row has a different date from the one above. With the same date it would be skipped
        // as already stored, and the count of 1 below would prove nothing. The Latin-1 sheet uses
        // a third date for the same reason.
        m_server->serveRedirectChain(u"/six"_s, 6, sheet("2/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n"));
        // More than five redirects: the program's own words for it, not the generic failure.
        QCOMPARE(import(u"/six"_s), u"El servidor redirigió demasiadas veces"_s);
        QCOMPARE(stored().size(), 1);

        // The byte ED is "í" in Latin-1. In UTF-8 it starts a three-byte character, which the
        // comma after it cannot continue.
        m_server->serveCsv(u"/latin1"_s, sheet("3/1/2024 10:00:00,S\xed,S\xed,Muy buena,a,b\r\n"));
        QCOMPARE(import(u"/latin1"_s), u"Codificación UTF-8 no válida en el CSV descargado"_s);
        QCOMPARE(stored().size(), 1);

    }

    void networkFailuresInSpanish_data()
    {
        QTest::addColumn<QString>("link"); // "closed-port" and "cut-short" are made by the test
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << u"closed-port"_s << u"No se pudo conectar con el servidor"_s;
        QTest::newRow("closed early") << u"cut-short"_s << u"La conexión se cerró antes de terminar la descarga"_s;
        // The .invalid domain is reserved and never resolves, so this row needs no particular
        // network.
        QTest::newRow("unknown host") << u"http://nadie.invalid/hoja"_s << u"No se encontró el servidor"_s;
        QTest::newRow("bad scheme") << u"ftp://127.0.0.1/hoja"_s << u"La dirección no es un enlace web válido"_s;
        QTest::newRow("no scheme") << u"hoja de respuestas"_s << u"La dirección no es un enlace web válido"_s;
        QTest::newRow("local file") << u"file:///etc/hostname"_s << u"La dirección no es un enlace web válido"_s;
    }

    void networkFailuresInSpanish()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        std::unique_ptr<RawServer> cutShort;
        if (link == u"closed-port"_s) {
            // The probe closes at the end of this block, so by the time of the import nobody
            // listens on its port and the connection is refused.
            QTcpServer probe; // a port that was just free and is closed again
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            link = u"http://127.0.0.1:%1/hoja"_s.arg(probe.serverPort());
        } else if (link == u"cut-short"_s) {
            // Announces 5000 bytes, sends just the heading and closes, so the download ends before
            // its announced length.
            cutShort = std::make_unique<RawServer>(
                "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: 5000\r\n\r\n" + kHeading);
            link = cutShort->url();
        }
        // Calls the service directly, because import() builds its links from m_server and these
        // point elsewhere.
        const auto failed = failureOf([&] { runSync(GoogleSheetsService::importSurveysFromCSV(link, m_project.id)); });
        QVERIFY2(failed, "the import succeeded");
        QCOMPARE(failed->message(), message);
        QVERIFY(stored().isEmpty());
    }

    void stalledServerEndsTheImport()
    {
        // Short enough for the test to end soon; the usual limit is a minute.
        GoogleSheetsService::setTransferTimeoutMs(300);
        SheetServer::Answer slow;
        slow.body = sheet("1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n2/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n");
        slow.stall = true;
        m_server->serve(u"/slow"_s, slow);
        QCOMPARE(import(u"/slow"_s), u"El servidor dejó de responder durante la descarga"_s);
        QVERIFY(stored().isEmpty());
    }

    void databaseFileIsNotSwappedUnderAnImport()
    {
        // Long enough to try the swap while the download hangs, short enough to wait for its end
        // afterwards.
        GoogleSheetsService::setTransferTimeoutMs(500);
        SheetServer::Answer slow;
        slow.body = sheet("1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n2/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n");
        slow.stall = true;
        m_server->serve(u"/slow"_s, slow);
        // A copy of the file in use: acceptable in itself.
        DatabaseHelper &helper = DatabaseHelper::instance();
        const QString inUse = helper.databasePath();
        const QString copy = QDir(m_store->platform.documentsFolder()).filePath(u"copia.db"_s);
        QVERIFY(QFile::copy(inUse, copy));

        bool done = false;
        // The link and the id are passed as parameters, which live in the coroutine's own frame;
        // captures would be destroyed with the temporary lambda while the coroutine is still
        // suspended. The stalled download ends in an exception, which is swallowed so that the
        // flag is set either way.
        auto running = [](QString link, QString projectId, bool *finished) -> QCoro::Task<> {
            try {
                co_await GoogleSheetsService::importSurveysFromCSV(link, projectId);
            } catch (...) {
            }
            *finished = true;
        }(m_server->url(u"/slow"_s).toString(), m_project.id, &done);
        // Once the server has the request, the import is known to be in the middle of its
        // download.
        QTRY_COMPARE(m_server->requestCount(u"/slow"_s), 1);
        // The job is counted from the download on, not just while rows are being stored.
        QCOMPARE(BulkJob::running(), 1);

        const auto refused = failureOf([&] { DatabaseTransfer::importDatabase(copy); });
        QVERIFY(refused.has_value());
        QVERIFY(refused->message().startsWith(u"Hay una importación de respuestas en curso"_s));
        // The refusal must leave the program on the file it was using.
        QCOMPARE(helper.databasePath(), inUse);

        // Once the import has ended, the same file is taken.
        QTRY_VERIFY(done);
        QCOMPARE(BulkJob::running(), 0);
        // The very copy refused above is now accepted, so the running import was the only reason
        // for the refusal.
        DatabaseTransfer::importDatabase(copy);
        QVERIFY(helper.databasePath() != inUse);
    }

    void sameTimestampTwiceAndHandTypedInstant()
    {
        Survey typed;
        typed.id = Ulid::generate();
        // The time of day is in microseconds: 8 * 3600 * 1000000 = 28800000000, too large for a
        // 32-bit int, hence the LL.
        typed.createdAt = DateTime(QDate(2024, 5, 1), 8LL * 3600 * 1000000);
        typed.projectId = m_project.id;
        typed.question1 = typed.question2 = typed.question3 = typed.isi = 1;
        DatabaseHelper::instance().insertSurvey(typed);

        // Rows are compared with the times already stored, not with each other. The first matches
        // the typed survey and is skipped, while the other two share a time and are both kept: 1 +
        // 2 = 3. On the second import all three times are known and nothing is added.
        m_server->serveCsv(u"/dup"_s, sheet("1/5/2024 8:00:00,No,No,No,x,y\r\n"   // same instant as the typed one
                                            "2/5/2024 8:00:00,Sí,Sí,Muy buena,a,b\r\n"
                                            "2/5/2024 8:00:00,No,Sí,Muy buena,c,d\r\n"));
        QCOMPARE(import(u"/dup"_s), QString());
        QCOMPARE(stored().size(), 3);
        QCOMPARE(import(u"/dup"_s), QString());
        QCOMPARE(stored().size(), 3);
    }

    // The stored times are found whatever an outside tool left: a time in another form, and a survey without an
    // index (which the index the times are read from does not hold).
    void timesLeftByOutsideTools()
    {
        SQLite::Database &db = DatabaseHelper::instance().database();
        // Plain SQL, so that rows can be stored in forms the program itself would not write.
        SQLite::Statement insert(db, "INSERT INTO surveys (id, createdAt, projectId, question1, question2, question3, "
                                     "isi, origin) VALUES (?, ?, ?, 1, 1, 1, ?, 'csv')");
        const std::string project = m_project.id.toStdString();
        const auto store = [&insert, &project](const char *createdAt, std::optional<int> isi) {
            // A statement that has run must be reset before it can be bound and run again.
            insert.reset();
            insert.bind(1, Ulid::generate().toStdString());
            insert.bind(2, createdAt);
            insert.bind(3, project);
            // Binding without a value stores NULL.
            isi ? insert.bind(4, *isi) : insert.bind(4);
            insert.exec();
        };
        // A space in place of the T and no milliseconds; the instant is the same as "1/5/2024
        // 8:00:00" in the sheet.
        store("2024-05-01 08:00:00", 1);
        store("2024-05-02T08:00:00.000", std::nullopt);

        // The first two times are already there in their odd forms, so only 3 May is new: 2 + 1 =
        // 3.
        m_server->serveCsv(u"/outside"_s, sheet("1/5/2024 8:00:00,Sí,Sí,Muy buena,a,b\r\n"
                                                "2/5/2024 8:00:00,Sí,Sí,Muy buena,c,d\r\n"
                                                "3/5/2024 8:00:00,Sí,Sí,Muy buena,e,f\r\n"));
        QCOMPARE(import(u"/outside"_s), QString());
        QCOMPARE(DatabaseHelper::countSurveys(db, m_project.id), 3);
        QCOMPARE(import(u"/outside"_s), QString());
        QCOMPARE(DatabaseHelper::countSurveys(db, m_project.id), 3);
    }

    void rowFailuresStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank line") << QByteArray("1/1/2024 1:00:00,Sí,Sí,Muy buena,a,b\r\n\r\n2/1/2024 1:00:00,Sí,Sí,Muy buena,a,b\r\n")
                                    << u"Fila incompleta: "_s;
        // The number of cells is checked before the time. An unreadable time alone would make the
        // row be skipped, without this message.
        QTest::newRow("four cells, bad time") << QByteArray("nunca,Sí,Sí,Muy buena\r\n")
                                              << u"Fila incompleta: nunca,Sí,Sí,Muy buena"_s;
        // Answers are lowercased before they are matched but not trimmed, so "Sí " fails and its
        // blank shows in the message.
        QTest::newRow("blank after answer") << QByteArray("1/1/2024 1:00:00,Sí ,Sí,Muy buena,a,b\r\n")
                                            << u"Respuesta inválida: sí "_s;
        QTest::newRow("no answer to quality") << QByteArray("1/1/2024 1:00:00,Sí,Sí,Sin respuesta,a,b\r\n")
                                              << u"Respuesta inválida: sin respuesta"_s;
        // Two good rows come before the bad one and must not stay. The last row has no line break
        // and is still read.
        QTest::newRow("fails on the last row") << QByteArray("1/1/2024 1:00:00,Sí,Sí,Muy buena,a,b\r\n"
                                                             "2/1/2024 1:00:00,Sí,Sí,Muy buena,a,b\r\n"
                                                             "3/1/2024 1:00:00,Quizás,Sí,Muy buena,a,b")
                                               << u"Respuesta inválida: quizás"_s;
    }

    void rowFailuresStoreNothing()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, message);
        m_server->serveCsv(u"/bad"_s, sheet(rows));
        QCOMPARE(import(u"/bad"_s), message);
        QVERIFY(stored().isEmpty());
    }

    void oversizedDownloadsStoreNothing()
    {
        // The figure in the text is fixed and does not follow the lower limit set below.
        const QString tooLarge = u"El CSV descargado es demasiado grande (más de 500 MB)"_s;
        QByteArray rows;
        for (int i = 1; i <= 28; ++i) {
            rows += QByteArray::number(i) + "/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n";
        }
        const QByteArray body = sheet(rows);
        // One byte less than the sheet, the smallest excess there can be.
        GoogleSheetsService::setMaxDownloadBytes(body.size() - 1);

        // Announced by its length.
        m_server->serveCsv(u"/big"_s, body);
        QCOMPARE(import(u"/big"_s), tooLarge);
        QVERIFY(stored().isEmpty());

        // No length announced: stopped while receiving.
        RawServer unannounced("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nConnection: close\r\n\r\n" + body);
        // With no length in the headers, the size is known only by counting what arrives, so this
        // takes a different route to the same message.
        const auto refused = failureOf([&] { runSync(GoogleSheetsService::importSurveysFromCSV(unannounced.url(), m_project.id)); });
        QVERIFY2(refused, "an oversized body was accepted");
        QCOMPARE(refused->message(), tooLarge);
        QVERIFY(stored().isEmpty());

        // At the limit it is still a sheet.
        GoogleSheetsService::setMaxDownloadBytes(body.size());
        // The limit itself is allowed, so the same sheet that was refused at one byte less is
        // stored in full.
        QCOMPARE(import(u"/big"_s), QString());
        QCOMPARE(stored().size(), 28);
    }

    // The import writes its rows without the engine looking up their project for each one: a project that is
    // gone (deleted while its sheet downloaded) gets nothing, and no survey is left without its project.
    void aProjectThatIsGoneGetsNothing()
    {
        const QString gone = Ulid::generate();
        const auto failure = failureOf([&] {
            // Skips the download and goes straight to storing, the moment at which the project is
            // found to be gone.
            GoogleSheetsService::storeSheet(sheet("1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n"), gone);
        });
        QVERIFY2(failure, "surveys were stored for a project that does not exist");
        QCOMPARE(failure->message(), u"El proyecto ya no existe"_s);
        SQLite::Database &db = DatabaseHelper::instance().database();
        // Counts the whole table, so a survey stored without a valid project would be seen too.
        QCOMPARE(db.execAndGet("SELECT count(*) FROM surveys").getInt(), 0);
        // The connection that imported checks parents again afterwards.
        QCOMPARE(db.execAndGet("PRAGMA foreign_keys").getInt(), 1);
    }

    // A sheet larger than what stays in memory waits in a temporary file and is read back a piece at a time:
    // pieces that end inside a character or a row give the same surveys, and the file is gone afterwards, whether
    // the import succeeded or failed. One the program can't write is refused, nothing stored.
    void largeSheetsWaitInAFile()
    {
        QTemporaryDir folder;
        DownloadSpool::setFolder(folder.path());
        // So few bytes that these sheets do not fit in memory and have to go through the file.
        DownloadSpool::setHeldBytes(7);
        // The folder and the held size are static and must be put back even if a check leaves
        // early. Declared after the folder, the guard runs before the folder is deleted.
        const auto restore = qScopeGuard([] {
            DownloadSpool::setFolder(QString());
            DownloadSpool::setHeldBytes(DownloadSpool::kHeldBytes);
        });
        QByteArray rows;
        for (int i = 1; i <= 28; ++i) {
            // Letters of two bytes, a euro sign of three, doubled quotes and a line break inside
            // quotes give a piece many awkward places to end.
            rows += QByteArray::number(i)
                + "/1/2024 10:00:00,Sí,No sé,Muy buena,\"Ñandú, \"\"acción\"\"\r\n€\",café\r\n";
        }
        // The three bytes in front are a UTF-8 byte order mark, as some tools write it.
        m_server->serveCsv(u"/large"_s, "\xEF\xBB\xBF" + sheet(rows));
        QCOMPARE(import(u"/large"_s), QString());
        const QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 28);
        for (const Survey &survey : surveys) {
            QCOMPARE(survey.openAnswer1, u"Ñandú, \"acción\"\r\n€"_s);
            QCOMPARE(survey.openAnswer2, u"café"_s);
            QCOMPARE(survey.question2, 2);
        }
        // Hidden files are listed as well, so a leftover whose name starts with a dot would not be
        // missed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // The bad byte comes in the last row, after the 28 known ones. The import fails as a whole
        // and the count stays at 28.
        m_server->serveCsv(u"/broken"_s, sheet(rows + "29/1/2024 10:00:00,S\xed,S\xed,Muy buena,a,b\r\n"));
        QCOMPARE(import(u"/broken"_s), u"Codificación UTF-8 no válida en el CSV descargado"_s);
        QCOMPARE(stored().size(), 28);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // The parent of this folder does not exist, so the temporary file cannot be created.
        DownloadSpool::setFolder(QDir(folder.path()).filePath(u"no/existe"_s));
        m_server->serveCsv(u"/more"_s, sheet("30/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n"));
        QCOMPARE(import(u"/more"_s), u"No se pudo guardar la descarga en un archivo temporal: puede que no quede "
                                     u"espacio en el disco"_s);
        QCOMPARE(stored().size(), 28);

        // What a killed import left is removed at the next start; nothing else in the folder is.
        DownloadSpool::setFolder(folder.path());
        // Only the first name has the extra part after the second dash. The second lacks it and
        // the third shares nothing with it, so both must survive.
        for (const QString &name : {u"tamsel-descarga-a1B2c3.csv"_s, u"tamsel-descarga.csv"_s, u"otro.csv"_s}) {
            QFile file(QDir(folder.path()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        DownloadSpool::removeLeftovers();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList {u"otro.csv"_s, u"tamsel-descarga.csv"_s}));
    }

    void longCellsAreCutInMessages_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("message");
        const QByteArray longText(10000, 'x');
        // The row's text is cut at 200 characters: "nunca," takes 6, which leaves 194 of the x's
        // before the ellipsis.
        QTest::newRow("incomplete row") << QByteArray("nunca," + longText)
                                        << u"Fila incompleta: nunca,"_s + QString(194, u'x') + u'…';
        // The 200 characters are counted on the answer alone, without the words in front of it.
        QTest::newRow("answer") << QByteArray("1/1/2024 1:00:00,Sí,Sí," + longText + ",a,b")
                                << QString(200, u'x') .prepend(u"Respuesta inválida: "_s) + u'…';
        // Exactly at the limit nothing is cut and no ellipsis is added.
        QTest::newRow("exactly 200 kept whole") << QByteArray("1/1/2024 1:00:00,Sí,Sí," + longText.left(200) + ",a,b")
                                                << u"Respuesta inválida: "_s + QString(200, u'x');
    }

    void longCellsAreCutInMessages()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, message);
        m_server->serveCsv(u"/long"_s, sheet(rows));
        QCOMPARE(import(u"/long"_s), message);
        QVERIFY(stored().isEmpty());
    }

    void unreadableTimestampsAreSkipped()
    {
        // The first row has an unreadable time and also wrong answers. It is skipped, not
        // reported, so the time is looked at before the answers. Of the four rows only the second
        // is stored.
        m_server->serveCsv(u"/skip"_s, sheet("ayer,Quizás,Nunca,Pésima,a,b\r\n"
                                             "1/1/2024 1:00:00,si,no se,me es indiferente,a,b\r\n"
                                             // years no stored form of every reader could hold
                                             "1/00/777763975 0:0:00,Sí,Sí,Muy buena,a,b\r\n"
                                             "1/1/10000 0:0:00,Sí,Sí,Muy buena,a,b\r\n"));
        QCOMPARE(import(u"/skip"_s), QString());
        // The project's surveys still read, and a later import still works.
        QCOMPARE(import(u"/skip"_s), QString());
        const QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 1);
        // "si", "no se" and "me es indiferente" are understood without their accents.
        QCOMPARE(surveys.first().isi, 3);
    }

    // Sheets saved by other tools end their rows with LF or CR alone; a line break inside a quoted answer is
    // still part of it.
    void rowsEndInAnyLineBreak_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The break inside the quotes is CR LF here and a lone LF in the second row; both must
        // come back unchanged, whatever ends the rows.
        const QByteArray first = "1/1/2024 1:00:00,Sí,No,Muy buena,\"uno\r\ndos\",b";
        const QByteArray second = "2/1/2024 1:00:00,No,No sé,No es tan buena,\"tres\ncuatro\",d";
        QByteArray heading = kHeading;
        // Takes off the heading's CR LF so that each case can add its own line break.
        heading.chop(2);
        QTest::newRow("LF") << heading + "\n" + first + "\n" + second + "\n";
        // The only body here that does not end in a line break.
        QTest::newRow("CR") << heading + "\r" + first + "\r" + second;
        QTest::newRow("mixed") << heading + "\r\n" + first + "\r" + second + "\n";
    }

    void rowsEndInAnyLineBreak()
    {
        QFETCH(QByteArray, body);
        m_server->serveCsv(u"/lf"_s, body);
        QCOMPARE(import(u"/lf"_s), QString());
        QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 2);
        std::sort(surveys.begin(), surveys.end(), [](const Survey &a, const Survey &b) { return a.createdAt < b.createdAt; });
        QCOMPARE(surveys[0].openAnswer1, u"uno\r\ndos"_s);
        QCOMPARE(surveys[0].openAnswer2, u"b"_s);
        QCOMPARE(surveys[1].openAnswer1, u"tres\ncuatro"_s);
        QCOMPARE(surveys[1].question3, 2);
    }

    // Rows after the headings of which not one could be read are a failure, not "imported".
    void sheetWithNoReadableRowFails()
    {
        // Neither time can be read: one is a word, the other uses dashes and has no seconds. A
        // single readable row would have been enough for success, as in
        // unreadableTimestampsAreSkipped().
        m_server->serveCsv(u"/none"_s, sheet("ayer,Sí,Sí,Muy buena,a,b\r\n"
                                             "1-1-2024 10:00,Sí,Sí,Muy buena,a,b\r\n"));
        // Rows are numbered as in the sheet, with the heading as row 1, so the first response is
        // row 2.
        QCOMPARE(import(u"/none"_s),
                 u"No se pudo leer ninguna de las 2 filas de respuestas (la primera: fila 2, fecha no válida)"_s);
        QVERIFY(stored().isEmpty());
    }

    void importsOfOneProjectNeverInterleave()
    {
        m_server->serveCsv(u"/many"_s, sheet(manyRows(3000)));
        const QString url = m_server->url(u"/many"_s).toString();
        // Both start at once; each stores on its own worker connection.
        QCoro::Task<> first = GoogleSheetsService::importSurveysFromCSV(url, m_project.id);
        QCoro::Task<> second = GoogleSheetsService::importSurveysFromCSV(url, m_project.id);
        runSync(std::move(first));
        runSync(std::move(second));
        // Both imports carry the same 3000 times. Whichever stores second has to see the first
        // one's rows and add none; overlapping reads and writes would leave more.
        QCOMPARE(stored().size(), 3000);
    }

    void windowWorkDuringAnImport()
    {
        m_server->serveCsv(u"/many"_s, sheet(manyRows(20000)));
        ImportProgress progress;
        QStringList steps;
        QString windowFailure;
        const Project other = sampleProject(u"Otro"_s);
        connect(&progress, &ImportProgress::changed, this, [&](const QString &text) {
            // Progress has to arrive on the thread of this test object, as a window could not be
            // updated from the worker. A failure here leaves just the lambda.
            QCOMPARE(QThread::currentThread(), thread());
            steps << text;
            if (!text.startsWith(u"Guardando"_s)) {
                return;
            }
            // What the screens may do while the worker stores: read, add a project and a survey.
            try {
                // An exception must not pass through a Qt signal, so a failure is kept as text and
                // compared once the import is over.
                DatabaseHelper &db = DatabaseHelper::instance();
                db.insertProject(other);
                db.insertSurvey(sampleSurvey(other.id));
                (void)db.getProjects();
                (void)db.getSurveysByProject(m_project.id);
            } catch (...) {
                windowFailure = describeCurrentFailure();
            }
        });
        runSync(GoogleSheetsService::importSurveysFromCSV(m_server->url(u"/many"_s).toString(), m_project.id, &progress));
        QCOMPARE(windowFailure, QString());
        QVERIFY2(steps.size() >= 3, qPrintable(steps.join(u" | "_s)));
        QCOMPARE(steps.first(), u"Descargando respuestas…"_s);
        // The server announces the size, so the download tells how far along it is.
        const QRegularExpression downloaded(uR"(^Descargando respuestas: [0-9]+\.[0-9] de [0-9]+\.[0-9] MB \(100 %\)$)"_s);
        // The pattern asks for 100 %, so at least one step must report the download as complete,
        // with both sizes shown to one decimal.
        QVERIFY2(std::any_of(steps.cbegin(), steps.cend(), [&](const QString &step) { return downloaded.match(step).hasMatch(); }),
                 qPrintable(steps.join(u" | "_s)));
        QCOMPARE(steps.last(), u"Guardando 20000 respuestas nuevas…"_s);
        // The survey added in between belongs to the other project and must neither be lost nor be
        // counted here.
        QCOMPARE(stored().size(), 20000);
        QCOMPARE(DatabaseHelper::instance().getSurveysByProject(other.id).size(), 1);
        QCOMPARE(DatabaseHelper::instance().getProjects().size(), 2);
    }

    void thousandResponses()
    {
        QByteArray rows;
        const char *q1[] = {"Sí", "No sé", "No"};
        const char *q3[] = {"Muy buena", "No es tan buena", "Me es indiferente", "Menos calidad de lo esperado",
                            "No tiene ninguna calidad", "No sé qué decir"};
        for (int i = 0; i < 1000; ++i) {
            // Minute i % 60 and second i / 60 together identify i, so all 1000 times differ. For i
            // = 100 the time is "17/4/2024 4:40:1", and days stop at 28 so that they exist in
            // every month.
            rows += QByteArray::number(1 + i % 28) + "/" + QByteArray::number(1 + i / 28 % 12) + "/2024 "
                + QByteArray::number(i % 24) + ":" + QByteArray::number(i % 60) + ":" + QByteArray::number(i / 60)
                + "," + q1[i % 3] + "," + q1[i / 3 % 3] + "," + q3[i / 9 % 6] + ",r" + QByteArray::number(i) + ",\r\n";
        }
        m_server->serveCsv(u"/big"_s, sheet(rows));
        QCOMPARE(import(u"/big"_s), QString());
        const QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 1000);
        for (const Survey &s : surveys) {
            // The three question indexes run through all 3 * 3 * 6 = 54 combinations of answers,
            // so the stored index is checked against the calculator for each of them.
            QCOMPARE(s.isi, calculateISI(s.question1, s.question2, s.question3));
        }
        // The second import finds all the times stored and adds nothing.
        QCOMPARE(import(u"/big"_s), QString());
        QCOMPARE(stored().size(), 1000);
    }
};

// No widgets are used here, so a QCoreApplication is enough; its event loop serves both the
// servers and the downloads.
QTEST_GUILESS_MAIN(TestSheetImport)
#include "tst_sheet_import.moc"
