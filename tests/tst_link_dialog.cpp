/*
 * Exercises the path from typing a sheet link to having its rows in the database. One test checks
 * SheetLinkDialog alone, which only emits signals; the others start a ProjectService coroutine,
 * work the dialog it opens, and then let runSync() carry the task to its end. That order matters,
 * because the task stays pending while its dialog is open. Project, remembered field text, server
 * and harness are members rebuilt by init() for each test, so nothing typed or stored through them
 * is meant to carry over.
 */
#include "build_settings.h"
#include "core/ulid.h"
#include "services/google_sheets_service.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/sheet_server.h"
#include "ui/flows/project_service.h"
#include "ui/flows/sheet_link_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A header and two responses, which is why the tests expect 2 stored surveys after a successful
// import.
const QByteArray kSheet = "Marca temporal,F,V,C,A,B\r\n"
                          "1/2/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n"
                          "2/2/2024 10:00:00,No,No,No tiene ninguna calidad,c,d\r\n";

} // namespace

// The sheet link dialog and the refresh from a stored link.
class TestLinkDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;
    std::unique_ptr<SheetServer> server;
    Project project;
    // Shared with the flow through a pointer, so text typed in one dialog can be put back in the
    // next one opened with the same map.
    LinkFields fields;
    bool viewShown = true;

    // The callback reads viewShown each time it is called, not when it is made, so a test can make
    // the view count as gone by changing the member.
    ViewPresent present()
    {
        return [this] { return viewShown; };
    }

    // A QCoro task starts running when it is called, so the dialog can be found while the caller
    // still holds the task. The task yields the saved project, or nullopt on cancel.
    QCoro::Task<std::optional<Project>> openDialog()
    {
        return ProjectService::showAddCsvUrlDialog(h->app.get(), present(), h->app->context(), project, fields);
    }

    // QTRY_VERIFY leaves its function with a plain return when it fails, which a function
    // returning a pointer does not allow, hence the inner lambda. After a failure the result is
    // null.
    QDialog *dialog()
    {
        QDialog *found = nullptr;
        [&] { QTRY_VERIFY((found = findDialog(u"csvUrlDialog"_s)) != nullptr); }();
        return found;
    }

    // click() runs directly connected slots before it returns, so tests can check signals and
    // messages on the next line.
    static void press(QDialog *d, const QString &button) { d->findChild<QPushButton *>(button)->click(); }
    static QLineEdit *field(QDialog *d) { return d->findChild<QLineEdit *>(u"csvUrlField"_s); }
    // Reads the database and not the provider's list, so it shows what was really written. It
    // needs at least one project, which init() adds.
    QString storedLink() { return DatabaseHelper::instance().getProjects().first().csvUrl; }
    int storedSurveys() { return int(DatabaseHelper::instance().getSurveysByProject(project.id).size()); }

private Q_SLOTS:
    // Runs before each test. The project starts without a link, and a new field map keeps text
    // typed in an earlier test out of the next dialog.
    void init()
    {
        h = std::make_unique<GuiHarness>();
        server = std::make_unique<SheetServer>();
        server->serveCsv(u"/pub"_s, kSheet);
        project = sampleProject(u"Curso"_s);
        h->projects->addProject(project);
        fields = std::make_shared<LinkFieldMap>();
        viewShown = true;
    }

    void cleanup()
    {
        server.reset();
        h.reset();
    }

    void dialogAsksAndLeavesTheWorkToItsFlow()
    {
        // Built without a flow behind it, so whatever happens here is the dialog's own doing. The
        // text has outer spaces on purpose: fieldState() must keep them, while link() must trim
        // them.
        SheetLinkDialog dialog(h->app.get(), u"Curso"_s, LinkFieldState {u"  https://a.b/c "_s, 0, 2, 9});
        QSignalSpy saves(&dialog, &SheetLinkDialog::saveRequested);
        QSignalSpy notices(&dialog, &SheetLinkDialog::notice);
        QSignalSpy opens(&dialog, &SheetLinkDialog::openRequested);
        // The field comes back as it was left, selection included.
        QCOMPARE(dialog.fieldState().text, u"  https://a.b/c "_s);
        QCOMPARE(dialog.fieldState().selectionStart, 2);
        QCOMPARE(dialog.fieldState().selectionLength, 9);
        QCOMPARE(dialog.link(), u"https://a.b/c"_s);
        press(&dialog, u"saveButton"_s);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected)); // closing is the flow's to do, once the link is stored
        // Three spaces trim to nothing, so this second press adds a notice while the count of save
        // requests stays at 1.
        field(&dialog)->setText(u"   "_s);
        press(&dialog, u"saveButton"_s);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"Debe ingresar una URL"_s);
        press(&dialog, u"openFormButton"_s);
        QCOMPARE(opens.size(), 1);
        QVERIFY(h->platform.launched.isEmpty()); // the flow opens links, not the dialog
        QCOMPARE(storedLink(), QString());
        QVERIFY(h->messages.isEmpty());
    }

    // Works through the dialog's buttons in a single opening: a refused save and the copied
    // example must both leave it open, and only the cancel ends the task.
    void blankLinkIsRefusedAndCancelStoresNothing()
    {
        auto task = openDialog();
        QDialog *d = dialog();
        QCOMPARE(d->windowTitle(), u"Ingresar URL CSV para Curso"_s);
        QStringList order;
        // findChildren() follows the object tree, so this compares the buttons' order in that tree
        // and not their places on screen.
        for (auto *b : d->findChildren<QPushButton *>()) {
            order << b->text();
        }
        QCOMPARE(order, (QStringList {u"Abrir Formulario de Ejemplo"_s, u"Abrir Hoja de Ejemplo"_s,
                                      u"Copiar URL de Ejemplo"_s, u"Cancelar"_s, u"Guardar y Actualizar"_s}));
        saveShot(d, u"link-dialog"_s);
        QTest::keyClicks(field(d), u"   "_s);
        press(d, u"saveButton"_s);
        QCOMPARE(h->messages.last(), u"Debe ingresar una URL"_s);
        QVERIFY(d->isVisible());
        press(d, u"copyExampleButton"_s);
        // The example replaces the blanks typed before, as the field must equal it exactly. It is
        // still not stored, which the last check of this test confirms.
        QCOMPARE(field(d)->text(), QString::fromUtf16(BuildSettings::kExampleCsvUrl));
        QCOMPARE(h->messages.last(), u"URL de ejemplo copiada"_s);
        press(d, u"cancelButton"_s);
        QCOMPARE(runSync(std::move(task)), std::nullopt);
        QCOMPARE(storedLink(), QString());
    }

    void typedTextComesBack()
    {
        auto first = openDialog();
        QDialog *d = dialog();
        QTest::keyClicks(field(d), u"https://a.b/c"_s);
        d->reject(); // closed any other way: a cancel
        QCOMPARE(runSync(std::move(first)), std::nullopt);
        // The first dialog has to be gone before the second opens, otherwise dialog() could return
        // the old one.
        QTRY_VERIFY(findDialog(u"csvUrlDialog"_s) == nullptr);

        auto second = openDialog();
        d = dialog();
        QCOMPARE(field(d)->text(), u"https://a.b/c"_s);
        press(d, u"cancelButton"_s);
        runSync(std::move(second));
        QCOMPARE(storedLink(), QString());
    }

    void exampleLinks()
    {
        auto task = openDialog();
        QDialog *d = dialog();
        press(d, u"openFormButton"_s);
        QCOMPARE(h->platform.launched.last(), QUrl(QString::fromUtf16(BuildSettings::kExampleFormUrl)));
        press(d, u"openSheetButton"_s);
        QCOMPARE(h->platform.launched.last(), QUrl(QString::fromUtf16(BuildSettings::kExampleSheetUrl)));
        // From here the platform refuses to open links. The count stays at 2 below, so the refused
        // attempt is not recorded as a launch, and the dialog stays open after the message.
        h->platform.launchable = false;
        press(d, u"openSheetButton"_s);
        QCOMPARE(h->messages.last(), u"No se pudo abrir la URL"_s);
        QCOMPARE(h->platform.launched.size(), 2);
        QVERIFY(d->isVisible());
        press(d, u"cancelButton"_s);
        runSync(std::move(task));
    }

    void saveStoresTrimmedLinkAndImports()
    {
        const QString link = server->url(u"/pub"_s).toString();
        auto task = openDialog();
        QDialog *d = dialog();
        // Attached before the save so that no change signal of the import is missed.
        QSignalSpy surveysChanged(h->surveys.get(), &SurveyProvider::changed);
        QTest::keyClicks(field(d), u"  "_s + link + u" "_s);
        press(d, u"saveButton"_s);
        // The task's end and the import's end are separate events: the link can be checked at
        // once, while the stored rows and the message are polled for.
        const std::optional<Project> saved = runSync(std::move(task));
        QVERIFY(saved.has_value());
        QCOMPARE(saved->csvUrl, link);
        QCOMPARE(saved->id, project.id);
        // Saving a link may change only the link, so identity and creation time must match the
        // original project.
        QCOMPARE(saved->createdAt, project.createdAt);
        QCOMPARE(storedLink(), link);
        QCOMPARE(h->projects->projects().first().csvUrl, link);
        QTRY_COMPARE(storedSurveys(), 2);
        QTRY_VERIFY(h->messages.contains(u"Datos importados correctamente"_s));
        // The survey holder tells its listeners, and what a shown project screen reads then has both.
        QCOMPARE(surveysChanged.count(), 1);
        const std::optional<SurveyRows> rows = runSync(h->surveys->readSurveyRows(project.id, [] { return false; }));
        QVERIFY(rows.has_value());
        QCOMPARE(rows->rows.size(), size_t(2));
    }

    // The saved link is imported by the dialog's flow and then again by the refresh, which gives
    // two messages and two requests. The stored count is still 2 and not 4, so reading the same
    // rows again does not duplicate them.
    void refreshWithoutLinkAsksThenImportsOnce()
    {
        auto refresh = ProjectService::updateFromCsv(h->app.get(), present(), h->app->context(), project, fields);
        QDialog *d = dialog();
        field(d)->setText(server->url(u"/pub"_s).toString());
        press(d, u"saveButton"_s);
        runSync(std::move(refresh));
        QTRY_VERIFY(h->messages.contains(u"Datos importados correctamente"_s));
        QVERIFY(h->messages.contains(u"Datos actualizados desde CSV"_s));
        QCOMPARE(storedSurveys(), 2);
        QCOMPARE(server->requestCount(u"/pub"_s), 2);
    }

    void refreshCancelledDoesNothing()
    {
        auto refresh = ProjectService::updateFromCsv(h->app.get(), present(), h->app->context(), project, fields);
        press(dialog(), u"cancelButton"_s);
        runSync(std::move(refresh));
        // No request at all shows that the cancel ended the refresh before any download began.
        QCOMPARE(server->requestCount(u"/pub"_s), 0);
        QVERIFY(h->messages.isEmpty());
    }

    void failedImportKeepsTheLink()
    {
        // Nothing is served at this path yet, so the first download fails after the link has been
        // stored.
        const QString link = server->url(u"/later"_s).toString();
        auto task = openDialog();
        QDialog *d = dialog();
        field(d)->setText(link);
        press(d, u"saveButton"_s);
        runSync(std::move(task));
        QTRY_VERIFY(h->messages.contains(u"Error: Exception: Error al descargar CSV"_s));
        QCOMPARE(storedLink(), link);
        QCOMPARE(storedSurveys(), 0);

        server->serveCsv(u"/later"_s, kSheet);
        runSync(ProjectService::updateFromCsv(h->app.get(), present(), h->app->context(),
                                              h->projects->projects().first(), fields));
        QCOMPARE(h->messages.last(), u"Datos actualizados desde CSV"_s);
        QCOMPARE(storedSurveys(), 2);
    }

    void goneViewStillHearsTheOutcome()
    {
        // An import is never silent: its outcome reaches the window's message bar even when the view that
        // started it has gone (a row hidden by the search, a project deleted meanwhile).
        project.csvUrl = server->url(u"/pub"_s).toString();
        // With the link already stored the refresh needs no dialog, so it can run to its end
        // although present() answers false from the start.
        h->projects->updateProject(project);
        viewShown = false;
        runSync(ProjectService::updateFromCsv(h->app.get(), present(), h->app->context(), project, fields));
        QCOMPARE(storedSurveys(), 2);
        QCOMPARE(h->messages, QStringList(u"Datos actualizados desde CSV"_s));
    }
};

QTEST_MAIN(TestLinkDialog)
#include "tst_link_dialog.moc"
