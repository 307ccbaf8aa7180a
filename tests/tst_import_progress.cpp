#include "services/google_sheets_service.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "support/sheet_server.h"
#include "ui/projects/home_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>

using namespace Qt::StringLiterals;

// A slow import from the row menu shows a progress window while the main window stays usable, and the
// progress window goes away when the import ends.
class TestImportProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { GoogleSheetsService::setTransferTimeoutMs(60000); }

    void slowImportShowsProgress()
    {
        GuiHarness h;
        SheetServer server;
        SheetServer::Answer slow;
        slow.body = "Marca temporal,a,b,c,d,e\r\n1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n";
        slow.stall = true; // half the body, then silence
        server.serve(u"/lenta"_s, slow);
        GoogleSheetsService::setTransferTimeoutMs(2500);
        Project project = sampleProject(u"Curso"_s);
        project.csvUrl = server.url(u"/lenta"_s).toString();
        h.projects->addProject(project);
        auto *home = h.top<HomeScreen>();
        QVERIFY(home);

        QVERIFY(chooseRowMenuEntry(home, project.id, u"updateCsvAction"_s));
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = findDialog(u"importProgress"_s)) != nullptr, 2000);
        auto *progress = qobject_cast<QProgressDialog *>(dialog);
        QVERIFY(progress);
        QVERIFY(progress->findChild<QLabel *>()->text().startsWith(u"Descargando respuestas"_s));
        // Drawn, not an empty frame: the busy bar paints in the primary colour somewhere.
        const QImage shot = progress->grab().toImage();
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

        QTRY_COMPARE_WITH_TIMEOUT(h.messages,
                                  QStringList {u"Error: Exception: El servidor dejó de responder durante la descarga"_s},
                                  5000);
        QTRY_VERIFY(findDialog(u"importProgress"_s) == nullptr);
    }
};

QTEST_MAIN(TestImportProgress)
#include "tst_import_progress.moc"
