/*
 * Runs spreadsheet imports against a local SheetServer that stalls or trickles its answer, then
 * checks what the user sees and what the database holds. The network tests share one path: store a
 * project whose link points at the server, choose the update entry in its row menu, and wait for
 * the final message and for the progress window to go. Two tests leave that path: one paints a
 * bare progress dialog while the worker pool is full, the other calls storeSheet directly. The
 * transfer limits are static settings of GoogleSheetsService, so a value set in one test lasts
 * until cleanup() runs.
 */
#include "core/worker.h"
#include "services/google_sheets_service.h"
#include "services/import_cancelled.h"
#include "services/import_progress.h"
#include "storage/bulk_job.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "support/sheet_server.h"
#include "ui/projects/home_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>

using namespace Qt::StringLiterals;

// A slow import from the row menu shows a progress window while the main window stays usable, and the
// progress window goes away when the import ends. A download that drags on is given up, and "Cancelar"
// stops one; neither stores anything.
class TestImportProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // short limits set in one test cannot cut off the downloads of the next.
    void cleanup()
    {
        GoogleSheetsService::setTransferTimeoutMs(60000);
        GoogleSheetsService::setDownloadLimits(GoogleSheetsService::kOverallTimeoutMs,
                                               GoogleSheetsService::kRateGraceMs,
                                               GoogleSheetsService::kMinBytesPerSecond);
    }

    void slowImportShowsProgress()
    {
        GuiHarness h;
        SheetServer server;
        SheetServer::Answer slow;
        slow.body = "Marca temporal,a,b,c,d,e\r\n1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n";
        slow.stall = true; // half the body, then silence
        server.serve(u"/lenta"_s, slow);
        // The three waits depend on each other: the window has to show up within 2000 ms, before
        // this 2500 ms of silence ends the download, and the error message is then awaited for up
        // to 5000 ms.
        GoogleSheetsService::setTransferTimeoutMs(2500);
        Project project = sampleProject(u"Curso"_s);
        project.csvUrl = server.url(u"/lenta"_s).toString();
        h.projects->addProject(project);
        auto *home = h.top<HomeScreen>();
        QVERIFY(home);

        QVERIFY(chooseRowMenuEntry(home, project.id, u"updateCsvAction"_s));
        QDialog *dialog = nullptr;
        // The window opens some time after the menu entry is chosen, so the lookup is repeated
        // while events are processed. The assignment inside the condition keeps the pointer that
        // was found.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = findDialog(u"importProgress"_s)) != nullptr, 2000);
        auto *progress = qobject_cast<QProgressDialog *>(dialog);
        QVERIFY(progress);
        QVERIFY(progress->findChild<QLabel *>()->text().startsWith(u"Descargando respuestas"_s));
        // Drawn, not an empty frame: the busy bar paints in the primary colour somewhere.
        const QImage shot = progress->grab().toImage();
        // The scan stops at the first match. Low red is what tells the bar from a pale background:
        // white has blue 255 but also red 255, so it does not count.
        bool primarySeen = false;
        for (int y = 0; y < shot.height() && !primarySeen; ++y) {
            for (int x = 0; x < shot.width() && !primarySeen; ++x) {
                const QColor c = shot.pixelColor(x, y);
                primarySeen = c.blue() > 120 && c.red() < 60;
            }
        }
        QVERIFY(primarySeen);
        // The main window takes keys meanwhile.
        h.app->activateWindow();
        auto *search = home->findChild<QLineEdit *>(u"searchField"_s);
        search->setFocus();
        QTest::keyClicks(search, u"cur"_s);
        QCOMPARE(search->text(), u"cur"_s);

        // Comparing the whole list also proves that the failure is reported once and that no other
        // message came before it.
        QTRY_COMPARE_WITH_TIMEOUT(h.messages,
                                  QStringList {u"Error: Exception: El servidor dejó de responder durante la descarga"_s},
                                  5000);
        QTRY_VERIFY(findDialog(u"importProgress"_s) == nullptr);
    }

    // The window's painting hands large fills to the toolkit's own threads and waits for them: with every thread
    // of the program's work busy (an import and reads, or an import alone on one processor), the progress window
    // is still painted, its bar included.
    void windowPaintsWhileEveryWorkerIsBusy()
    {
        QProgressDialog dialog;
        dialog.setLabelText(u"Guardando 100000 respuestas nuevas…"_s);
        // An equal minimum and maximum of 0 puts the bar in its busy state, with no percentage to
        // show.
        dialog.setRange(0, 0);
        dialog.resize(900, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // One blocking job per pool thread leaves no thread free for painting work that might be
        // queued there.
        const int busy = Worker::pool().maxThreadCount();
        QSemaphore release;
        QAtomicInt started = 0;
        QAtomicInt ended = 0;
        for (int i = 0; i < busy; ++i) {
            Worker::pool().start([&] {
                started.fetchAndAddOrdered(1);
                // The 20 s limit keeps the test from hanging: if painting did wait for the pool,
                // the jobs would give up, painting would go on, and the count in ended would show
                // it.
                release.tryAcquire(1, 20000);
                ended.fetchAndAddOrdered(1);
            });
        }
        // Painting must not begin until all the jobs hold a thread, otherwise a free one could
        // hide the wait this test looks for.
        QTRY_COMPARE(started.loadAcquire(), busy);
        const QImage shot = dialog.grab().toImage();
        // Has to be read before the release below, since after it the jobs end anyway.
        const bool paintedMeanwhile = ended.loadAcquire() == 0;
        release.release(busy);
        // The jobs use the local semaphore and counters by reference, and a failed QVERIFY2
        // returns from the function at once. Waiting first makes sure that no job outlives those
        // locals.
        Worker::pool().waitForDone();
        QVERIFY2(paintedMeanwhile, "the window waited for the program's work to end before it painted");
        // The bar's blue, drawn across the window.
        const QProgressBar *bar = dialog.findChild<QProgressBar *>();
        QVERIFY(bar != nullptr);
        // The grabbed image is measured in device pixels and mapTo() in logical ones. At a ratio
        // of 2, a bar centred at y = 100 lies on image row 200.
        const QPoint middle = bar->mapTo(&dialog, bar->rect().center()) * shot.devicePixelRatio();
        int coloured = 0;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, middle.y());
            // Greys and white have equal red and blue and add nothing. At a ratio of 1 the window
            // is 900 pixels wide, so more than 450 pixels of the row must be blue.
            coloured += c.blue() > c.red() + 40 ? 1 : 0;
        }
        QVERIFY2(coloured > shot.width() / 2, qPrintable(QString::number(coloured)));
    }

    // Each row shortens one limit and leaves the other at 60000 ms, far beyond the 8 s the test
    // waits, so the message shows which limit ended the download.
    void tricklingDownloadIsGivenUp_data()
    {
        QTest::addColumn<int>("overallMs");
        QTest::addColumn<int>("graceMs");
        QTest::addColumn<QString>("message");
        // One byte every 50 ms: never silent long enough for the transfer timeout.
        QTest::newRow("overall time") << 1500 << 60000 << u"La descarga tardó demasiado"_s;
        QTest::newRow("least rate after the grace") << 60000 << 500 << u"La descarga avanzaba demasiado despacio"_s;
    }

    void tricklingDownloadIsGivenUp()
    {
        QFETCH(int, overallMs);
        QFETCH(int, graceMs);
        QFETCH(QString, message);
        GuiHarness h;
        SheetServer server;
        SheetServer::Answer trickle;
        trickle.body = "Marca temporal,a,b,c,d,e\r\n1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n"
                       + QByteArray(400, ' ');
        // The body is 467 bytes, so at this pace it would need about 23 s, and neither row can end
        // by simply finishing.
        trickle.trickleMs = 50;
        server.serve(u"/goteo"_s, trickle);
        GoogleSheetsService::setTransferTimeoutMs(2000);
        // One byte per 50 ms is 20 bytes per second, well below the least rate of 100 set here, so
        // the second row fails as soon as its grace of 500 ms no longer protects it.
        GoogleSheetsService::setDownloadLimits(overallMs, graceMs, 100);
        Project project = sampleProject(u"Curso"_s);
        project.csvUrl = server.url(u"/goteo"_s).toString();
        h.projects->addProject(project);

        QVERIFY(chooseRowMenuEntry(h.top<HomeScreen>(), project.id, u"updateCsvAction"_s));
        QTRY_COMPARE_WITH_TIMEOUT(h.messages.size(), 1, 8000);
        QVERIFY2(h.messages.first().startsWith(u"Error: Exception: "_s + message), qPrintable(h.messages.first()));
        QTRY_VERIFY(findDialog(u"importProgress"_s) == nullptr);
        QVERIFY(DatabaseHelper::instance().getSurveysByProject(project.id).isEmpty());
        // Giving up must also end the bulk job, not just report the error.
        QCOMPARE(BulkJob::running(), 0);
    }

    void cancelStopsTheDownload_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancelar") << u"button"_s;
        QTest::newRow("Esc") << u"escape"_s;
        QTest::newRow("closing the progress window") << u"close"_s;
    }

    void cancelStopsTheDownload()
    {
        QFETCH(QString, how);
        GuiHarness h;
        SheetServer server;
        SheetServer::Answer trickle;
        trickle.body = "Marca temporal,a,b,c,d,e\r\n1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n";
        // The 67 bytes take about 2 s, which leaves time to cancel midway. The wait near the end
        // is 67 * 30 + 300 = 2310 ms, counted after the cancel, so a download still running would
        // have finished by then.
        trickle.trickleMs = 30;
        server.serve(u"/goteo"_s, trickle);
        Project project = sampleProject(u"Curso"_s);
        project.csvUrl = server.url(u"/goteo"_s).toString();
        h.projects->addProject(project);

        QVERIFY(chooseRowMenuEntry(h.top<HomeScreen>(), project.id, u"updateCsvAction"_s));
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = findDialog(u"importProgress"_s)) != nullptr, 2000);
        auto *cancel = dialog->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), u"Cancelar"_s);
        // The button is drawn inside the progress window.
        QVERIFY(cancel->isVisible());
        // mapTo() gives the button's corner in the window's coordinates, so a button partly cut
        // off by the window's edge fails here.
        QVERIFY(dialog->rect().contains(QRect(cancel->mapTo(dialog, QPoint(0, 0)), cancel->size())));
        saveShot(dialog, u"import_progress_cancel"_s);
        if (how == u"button"_s) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (how == u"escape"_s) {
            QApplication::setActiveWindow(dialog);
            // The key goes to the focus widget of the active window, so activation has to be
            // complete before it is looked up. Without a focus widget the dialog gets the key
            // itself.
            QTRY_COMPARE(QApplication::activeWindow(), dialog);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }

        // All three ways of cancelling must give this one message and no error beside it.
        QTRY_COMPARE(h.messages, QStringList(u"Importación cancelada"_s));
        QTRY_VERIFY(findDialog(u"importProgress"_s) == nullptr);
        QCOMPARE(BulkJob::running(), 0);
        // Long after the whole sheet would have arrived, nothing is stored and nothing more is said.
        QTest::qWait(int(trickle.body.size()) * trickle.trickleMs + 300);
        QVERIFY(DatabaseHelper::instance().getSurveysByProject(project.id).isEmpty());
        QCOMPARE(h.messages.size(), 1);
    }

    // Calls the storing step without a server or window. The progress object is cancelled before
    // the call, so storeSheet has to notice a request made earlier and leave by throwing
    // ImportCancelled.
    void cancelBeforeTheCommitStoresNothing()
    {
        GuiHarness h;
        const Project project = sampleProject(u"Curso"_s);
        h.projects->addProject(project);
        ImportProgress progress;
        progress.cancel();
        QVERIFY_THROWS_EXCEPTION(ImportCancelled,
                                 GoogleSheetsService::storeSheet(
                                     "Marca temporal,a,b,c,d,e\r\n1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n",
                                     project.id, nullptr, &progress));
        QVERIFY(DatabaseHelper::instance().getSurveysByProject(project.id).isEmpty());
        // The same sheet without a cancel stores its response.
        ImportProgress going;
        // Serves as the control: with an object that was never cancelled the same text stores one
        // row, so the empty result above comes from the cancel and not from an unusable sheet.
        GoogleSheetsService::storeSheet("Marca temporal,a,b,c,d,e\r\n1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n",
                                        project.id, nullptr, &going);
        QCOMPARE(DatabaseHelper::instance().getSurveysByProject(project.id).size(), 1);
    }
};

QTEST_MAIN(TestImportProgress)
#include "tst_import_progress.moc"
