/*
 * Qt Test program that drives the app's home screen through its real widgets and checks the
 * outcome in three places: what is on screen, the messages told to the user, and the SQLite
 * database behind it. Each test gets a fresh harness holding the window, the project holder, the
 * navigator and a fake platform whose file dialogs answer with paths set beforehand. A typical
 * test stores sample projects, clicks or types, waits with the QTRY macros for work that finishes
 * later, then compares. Slots ending in _data supply the rows for the slot of the same name. The
 * helpers at the top write a version-1 database file, find the open row menu and read the list as
 * shown.
 */
#include "core/ulid.h"
#include "services/backups.h"
#include "storage/database_copy.h"
#include "storage/database_helper.h"
#include "storage/row_codec.h"
#include "storage/database_names.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/sheet_server.h"
#include "ui/help/about_screen.h"
#include "ui/help/help_screen.h"
#include "ui/projects/home_end_drawer.h"
#include "ui/projects/home_screen.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/projects/project_edit_screen.h"
#include "ui/projects/project_form_screen.h"
#include "ui/projects/project_list_model.h"
#include "ui/projects/project_textfield.h"
#include "ui/widgets/message_bar.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A database file of ours with one project, written outside the documents folder.
QString writeDatabase(const QString &folder, const QString &fileName, const QString &projectName)
{
    const QString path = QDir(folder).filePath(fileName);
    // OPEN_CREATE makes the file when it is not there yet. The connection is local, so it is
    // closed on return and the caller can read, copy or import a finished file.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(kVersionOneProjectsTable);
    SQLite::Statement insert(db, "INSERT INTO projects VALUES(?, '2023-04-05T10:00:00.000', ?, '', 'f', 'v', 'q', "
                                 "'a', 'b')");
    // The id is generated on each call, so files written by separate calls do not share a project
    // id.
    insert.bind(1, Ulid::generate().toStdString());
    insert.bind(2, projectName.toStdString());
    insert.exec();
    // SQLite leaves user_version at 0 in a new file. Setting 1 marks this one as version 1, which
    // gives an import something to upgrade; importKeepsCreationDate expects 2 afterwards.
    db.exec("PRAGMA user_version = 1");
    return path;
}

QMenu *visibleMenu(QWidget *owner)
{
    // The search by object name goes through all descendants and may also meet menus that are
    // closed, so visibility decides. The result is null while no menu is open, which lets callers
    // poll this function until a popup appears.
    for (QMenu *menu : owner->findChildren<QMenu *>(QStringLiteral("projectMenu"))) {
        if (menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

QStringList shownNames(ProjectListModel *model)
{
    // Reads through the model and not the project holder, so the names come back filtered by the
    // current search and in the order of the rows.
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        names << model->projectAt(row).name;
    }
    return names;
}

} // namespace

// The home screen: list, search, row menu, deletion, drawer, database transfer, project forms.
class TestHome : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;
    // Qt Test runs all the slots on one TestHome object, so this folder is shared between tests
    // and removed at the end. Files written here need different names from test to test.
    QTemporaryDir outside;

    // Gives null when another screen is on top, so return to the home screen before using the
    // result.
    HomeScreen *home() { return h->top<HomeScreen>(); }

private Q_SLOTS:
    // Runs before each test and before each data row, so no projects, messages or open screens
    // carry over from one to the next.
    void init() { h = std::make_unique<GuiHarness>(); }
    void cleanup() { h.reset(); }

    // A first start shows the first steps where the list will be, until the first project exists.
    void firstStepsUntilTheFirstProject()
    {
        auto *hint = home()->findChild<QLabel *>(u"firstStepsHint"_s);
        QVERIFY(hint);
        QTRY_VERIFY(hint->isVisible());
        QVERIFY(hint->text().contains(u"«Crear Proyecto»"_s));
        QVERIFY(hint->text().contains(u"«Ayuda»"_s));
        // Text is drawn there in the window: dark pixels on the light page.
        const QRect area(hint->mapTo(h->app.get(), QPoint(0, 0)), hint->size());
        // Counts pixels in the hint's rectangle whose lightness is below 110 on Qt's scale of 0 to
        // 255. The grab covers the whole window, which is why the rectangle was first mapped to
        // window coordinates.
        const auto darkPixels = [this, &area] {
            const QImage shot = h->app->grab().toImage();
            int dark = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    dark += QColor(shot.pixel(x, y)).lightness() < 110 ? 1 : 0;
                }
            }
            return dark;
        };
        // Has to be measured before a project is added, because the same rectangle shows the list
        // afterwards.
        const int withHint = darkPixels();
        saveShot(h->app.get(), u"home_first_steps"_s);
        h->projects->addProject(sampleProject(u"Primero"_s));
        QVERIFY(!hint->isVisible());
        QVERIFY(home()->findChild<QListView *>(u"projectList"_s)->isVisible());
        const int withList = darkPixels();
        // The list's own row may have dark text in this area too, so the test asks for a clear
        // ratio and not for zero. With 900 dark pixels under the hint, the list may have at most
        // 299.
        QVERIFY2(withHint > 3 * withList, qPrintable(u"%1 %2"_s.arg(withHint).arg(withList)));
        // A search that matches nothing leaves the list empty, without the first steps.
        home()->findChild<QLineEdit *>(u"searchField"_s)->setText(u"zzz"_s);
        QVERIFY(!hint->isVisible());
        // The search still holds "zzz" here. The hint comes back because no project is left at
        // all, not because the list has no rows.
        h->projects->deleteProject(h->projects->projects().first().id);
        QVERIFY(hint->isVisible());
    }

    void search()
    {
        const Project algebra = sampleProject(u"Curso de Álgebra"_s);
        h->projects->addProject(algebra);
        h->projects->addProject(sampleProject(u"Taller de Química"_s));
        h->projects->addProject(sampleProject(u"Método Activo"_s));
        auto *field = home()->findChild<QLineEdit *>(u"searchField"_s);
        ProjectListModel *model = home()->model();
        QCOMPARE(model->rowCount(), 3);
        saveShot(h->app.get(), u"home"_s);

        // Reads the rows straight after setText, without waiting, so the filter must be applied
        // within that call.
        const auto find = [&](const QString &text) {
            field->setText(text);
            return shownNames(model);
        };
        // A search made only of spaces counts as no search, so all three projects remain.
        QCOMPARE(find(u"   "_s).size(), 3);
        // Case is ignored for accented letters too: "ÁLGEBRA" finds "Álgebra".
        QCOMPARE(find(u"ÁLGEBRA"_s), QStringList {u"Curso de Álgebra"_s});
        // Outer spaces are dropped and the inner one is kept, leaving "de q". That matches "Taller
        // de Química" but not "Curso de Álgebra", where "de" is followed by another letter.
        QCOMPARE(find(u"  de q "_s), QStringList {u"Taller de Química"_s});
        // The search looks in the id as well. A ULID starts with 10 characters of time, so the 8
        // taken from position 10 come from its random part and do not match projects made in the
        // same moment. Lower case shows that case is ignored here too.
        QCOMPARE(find(algebra.id.mid(10, 8).toLower()), QStringList {u"Curso de Álgebra"_s});
        QCOMPARE(find(u"zzz"_s), QStringList {});
        QCOMPARE(find(QString()).size(), 3);
        // The holder's order, not sorted.
        QCOMPARE(shownNames(model), (QStringList {u"Curso de Álgebra"_s, u"Taller de Química"_s, u"Método Activo"_s}));
        // Every row built has an empty entry in the map of link fields.
        QCOMPARE(home()->linkFields()->size(), 3);
        // Looking up a missing key would also give an empty text, so the count above is what
        // proves that the entries exist.
        QCOMPARE(home()->linkFields()->value(algebra.id).text, QString());
    }

    void rowMenuAndOpening()
    {
        const Project p = sampleProject(u"Uno"_s);
        h->projects->addProject(p);
        // Built directly and not shown, so its entries can be read without a popup on screen. The
        // test owns this menu and deletes it below.
        QMenu *menu = home()->buildRowMenu(p);
        QStringList labels;
        for (QAction *a : menu->actions()) {
            // Each entry becomes "id:label", with the id taken from the action's data, and a
            // separator becomes "-". One comparison then covers ids, labels and order.
            labels << (a->isSeparator() ? u"-"_s : a->data().toString() + u":"_s + a->text());
        }
        QCOMPARE(labels, (QStringList {u"edit:Editar Proyecto"_s, u"update_csv:Sincronizar con Google Form"_s,
                                       u"import_file:Importar desde archivo"_s,
                                       u"add_csv_url:Añadir URL de CSV - Google Form"_s, u"-"_s,
                                       u"delete:Eliminar Proyecto"_s}));
        QStringList names;
        for (QAction *a : menu->actions()) {
            names << a->objectName();
        }
        // The separator has no object name, hence the empty string in fifth place. These names are
        // what the tests hand to chooseRowMenuEntry, so renaming one breaks them.
        QCOMPARE(names, (QStringList {u"editAction"_s, u"updateCsvAction"_s, u"importFileAction"_s, u"addCsvUrlAction"_s,
                                      QString(), u"deleteAction"_s}));
        delete menu;

        QVERIFY(chooseRowMenuEntry(home(), p.id, u"editAction"_s));
        QVERIFY(h->top<ProjectEditScreen>() != nullptr);
        h->navigator()->pop();

        // Shift+F10 on the selected row opens its menu; Enter opens the project.
        auto *list = home()->findChild<QListView *>(u"projectList"_s);
        list->setCurrentIndex(home()->model()->index(0));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QMenu *popup = nullptr;
        // The assignment sits inside the macro because QTRY_VERIFY evaluates its expression again
        // on each try; popup ends up holding the menu that was finally found.
        QTRY_VERIFY((popup = visibleMenu(home())) != nullptr);
        popup->close();
        QTest::keyClick(list, Qt::Key_Return);
        auto *detail = h->top<ProjectDetailScreen>();
        QVERIFY(detail != nullptr);
        QCOMPARE(detail->argument(), p);
        h->navigator()->pop();

        // A click on the row opens it; a click on its menu glyph opens the menu instead.
        const QRect row = list->visualRect(home()->model()->index(0));
        // 200 pixels left of the centre keeps the click on the row's body, well away from the menu
        // glyph near the right edge.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center() - QPoint(200, 0));
        QCOMPARE(h->navigator()->depth(), 2);
        QVERIFY(h->top<ProjectDetailScreen>() != nullptr);
        h->navigator()->pop();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 30, row.center().y()));
        // The depth is still 1, so the click on the glyph did not also open the project.
        QCOMPARE(h->navigator()->depth(), 1);
        QTRY_VERIFY((popup = visibleMenu(home())) != nullptr);
        popup->close();

        // The link dialog from the home screen starts empty even with a stored link.
        Project linked = p.copyWith(u"https://guardado"_s);
        h->projects->updateProject(linked);
        QVERIFY(chooseRowMenuEntry(home(), linked.id, u"addCsvUrlAction"_s));
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findDialog(u"csvUrlDialog"_s)) != nullptr);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"csvUrlField"_s)->text(), QString());
        // A QPointer turns null when its object is destroyed, so it can tell a dialog that is gone
        // from one that is only hidden.
        QPointer<QDialog> closing(dialog);
        dialog->reject();
        QTRY_VERIFY(closing.isNull()); // the dialog's flow has finished and let it go
    }

    void deleteAfterConfirmation()
    {
        const Project keep = sampleProject(u"Se queda"_s);
        const Project gone = sampleProject(u"Se va"_s);
        h->projects->addProject(keep);
        h->projects->addProject(gone);

        // Goes through the whole deletion dialogue once: row menu, question, answer. An empty
        // button name rejects the dialog without pressing a button. A check that fails in here
        // leaves only the lambda, though the test is still recorded as failed.
        const auto answer = [&](const QString &button) {
            QVERIFY(chooseRowMenuEntry(home(), gone.id, u"deleteAction"_s));
            QDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = findDialog(u"confirmDialog"_s)) != nullptr);
            QCOMPARE(dialog->findChild<QLabel *>(u"confirmText"_s)->text(),
                     u"¿Estás seguro de que deseas eliminar el proyecto \"Se va\"?"_s);
            if (button.isEmpty()) {
                dialog->reject();
            } else {
                dialog->findChild<QPushButton *>(button)->click();
            }
            QTRY_VERIFY(findDialog(u"confirmDialog"_s) == nullptr);
            // Lets the code that was waiting for the dialog's answer run on, so that messages and
            // rows can be checked after the call.
            QApplication::processEvents();
        };
        answer(u"cancelButton"_s);
        answer(QString());
        QCOMPARE(h->projects->projects().size(), 2);
        QVERIFY(h->messages.isEmpty());

        // A deletion that fails says so and keeps the row.
        DatabaseHelper::instance().database().exec("PRAGMA query_only = ON");
        // With query_only on, SQLite refuses writes on this connection but still answers reads, so
        // the deletion fails while the list can still be loaded.
        answer(u"deleteButton"_s);
        QTRY_COMPARE(h->messages.size(), 1);
        QCOMPARE(h->messages.last(), u"Error: Exception: Error al eliminar el proyecto"_s);
        QCOMPARE(home()->model()->rowCount(), 2);
        // Writing must be allowed again before the next attempt, which is expected to succeed.
        DatabaseHelper::instance().database().exec("PRAGMA query_only = OFF");

        answer(u"deleteButton"_s);
        // The earlier error is still in the list of messages, so the last one is compared and not
        // the whole list.
        QTRY_COMPARE(h->messages.last(), u"Proyecto eliminado"_s);
        QCOMPARE(shownNames(home()->model()), QStringList {u"Se queda"_s});
        QCOMPARE(DatabaseHelper::instance().getProjects().size(), 1);
        // The copy made before the deletion holds the deleted project (one copy: nothing changed in between).
        const QList<Backups::Entry> copies = Backups::list();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().projects, 2);
    }

    void drawerEntries()
    {
        HomeEndDrawer *drawer = home()->drawer();
        h->app->findChild<QToolButton *>(u"drawerButton"_s)->click();
        QVERIFY(drawer->isOpen());
        saveShot(h->app.get(), u"drawer"_s);
        QCOMPARE(drawer->databaseName(), DatabaseNames::shownName(DatabaseHelper::instance().dbName()));
        QVERIFY(!drawer->databaseName().isEmpty());
        QCOMPARE(home()->subtitle(), drawer->databaseName());

        drawer->findChild<QPushButton *>(u"aboutEntryButton"_s)->click();
        QVERIFY(h->top<AboutScreen>() != nullptr);
        h->navigator()->pop();
        // The drawer stays open beneath the about screen, unlike the help entry below, which
        // closes it.
        QVERIFY(drawer->isOpen());

        drawer->findChild<QPushButton *>(u"helpEntryButton"_s)->click();
        QVERIFY(!drawer->isOpen());
        QVERIFY(h->top<HelpScreen>() != nullptr);
        h->navigator()->pop();

        for (const QString &entry : {u"exportEntryButton"_s, u"importEntryButton"_s}) {
            // Choosing either entry closes the drawer at once, so it is opened anew for each.
            drawer->open();
            drawer->findChild<QPushButton *>(entry)->click();
            QVERIFY(!drawer->isOpen());
        }
        // Both dialogs were cancelled (the fake answers nothing): no message.
        QTRY_COMPARE(h->platform.saveDialogs, 1);
        QCOMPARE(h->platform.openDialogs, 1);
        // Gives a late message the chance to arrive; without this the check for an empty list
        // could pass too early.
        QApplication::processEvents();
        QVERIFY(h->messages.isEmpty());
    }

    void importKeepsCreationDate_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("created");
        const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);
        // The name holds two dates, and the first, 20230405, is the creation date that must
        // survive the import.
        QTest::newRow("scheme") << u"tamsel_20230405_ABCDEFGH_20230406.db"_s << u"20230405"_s;
        // The pattern is found in any case and after other text, so a renamed copy still keeps its
        // creation date.
        QTest::newRow("capitals, text before") << u"copia TAMSEL_20220101_abcdefgh_20220202.DB"_s << u"20220101"_s;
        // A name without the pattern carries no date, so today's is used.
        QTest::newRow("other name") << u"respaldo.sqlite"_s << today;
    }

    void importKeepsCreationDate()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, created);
        h->projects->addProject(sampleProject(u"Viejo"_s));
        // Kept before the import, because dbName() gives the new file's name afterwards.
        const QString oldName = DatabaseHelper::instance().dbName();
        QTemporaryDir rowDir;
        h->platform.nextOpenFile = writeDatabase(rowDir.path(), fileName, u"Importado"_s);
        // Waits for the import to finish, so the checks that follow need no polling.
        runSync(home()->_importDatabase());
        QCOMPARE(h->messages, QStringList {u"Base de datos importada"_s});
        const QString newName = DatabaseHelper::instance().dbName();
        const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);
        // Only the creation date is carried over. In the first row, an import on 20240510 gives a
        // name that starts with "tamsel_20230405_" and ends with "_20240510.db"; the old second
        // date, 20230406, is not kept.
        QVERIFY2(newName.startsWith(u"tamsel_"_s + created + u"_"_s), qPrintable(newName));
        QVERIFY(newName.endsWith(u"_"_s + today + u".db"_s));
        QCOMPARE(h->platform.preferences().getString(u"db_name"_s), newName);
        QCOMPARE(h->platform.preferences().getString(u"db_creation_date"_s), created);
        QCOMPARE(shownNames(home()->model()), QStringList {u"Importado"_s});
        QCOMPARE(home()->shownDatabaseName(), DatabaseNames::shownName(newName));
        // The old file stays where it was; the chosen file is untouched.
        SQLite::Database old(QDir(h->platform.documentsFolder()).filePath(oldName).toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(old.execAndGet("SELECT name FROM projects").getString(), std::string("Viejo"));
        QVERIFY(QFile::exists(*h->platform.nextOpenFile));
        // The imported version-1 file was upgraded on opening.
        QCOMPARE(DatabaseHelper::instance().database().execAndGet("PRAGMA user_version").getInt(), 2);
    }

    void badImportsLeaveTheDatabaseInUse_data()
    {
        QTest::addColumn<QString>("kind");
        // The kind picks the branch that prepares the file in the test below. "missing" has no
        // branch of its own and falls to the last else.
        QTest::newRow("garbage") << u"garbage"_s;
        QTest::newRow("truncated database") << u"truncated"_s;
        QTest::newRow("foreign SQLite file") << u"foreign"_s;
        QTest::newRow("missing file") << u"missing"_s;
    }

    void badImportsLeaveTheDatabaseInUse()
    {
        QFETCH(QString, kind);
        h->projects->addProject(sampleProject(u"Mío"_s));
        const QString name = DatabaseHelper::instance().dbName();
        // Compared again at the end, so a failed import that leaves a partial or stray file in the
        // documents folder is noticed.
        const QStringList filesBefore = QDir(h->platform.documentsFolder()).entryList(QDir::Files);

        QTemporaryDir rowDir;
        // The name follows the app's own pattern in the rows that write a file, so the refusal has
        // to come from the content.
        QString path = QDir(rowDir.path()).filePath(u"tamsel_20230405_ABCDEFGH_20230406.db"_s);
        if (kind == u"garbage"_s) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(10000, 'g'));
        } else if (kind == u"truncated"_s) {
            // The helper has closed its connection by the time it returns, so the bytes read next
            // are those of a complete database.
            writeDatabase(rowDir.path(), u"full.db"_s, u"X"_s);
            QFile full(QDir(rowDir.path()).filePath(u"full.db"_s));
            QVERIFY(full.open(QIODevice::ReadOnly));
            const QByteArray bytes = full.readAll();
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The start of the file survives, so it still looks like SQLite, but pages are lost.
            // The extra 100 bytes also avoid a cut at exactly half: a file of 12288 bytes keeps
            // 6244, which is one page of 4096 and part of a second.
            f.write(bytes.left(bytes.size() / 2 + 100));
        } else if (kind == u"foreign"_s) {
            SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // A sound SQLite file that opens normally but has no projects table, so being able to
            // open it is not enough to accept it.
            other.exec("CREATE TABLE recetas(nombre TEXT)");
        } else {
            path = QDir(rowDir.path()).filePath(u"no-existe.db"_s);
        }
        h->platform.nextOpenFile = path;
        runSync(home()->_importDatabase());
        QCOMPARE(h->messages.size(), 1);
        // Only the prefix is fixed, since the reason after it differs by kind. The full message is
        // printed if the check fails.
        QVERIFY2(h->messages.first().startsWith(u"Error al importar: Exception: "_s), qPrintable(h->messages.first()));
        QCOMPARE(DatabaseHelper::instance().dbName(), name);
        QCOMPARE(h->platform.preferences().getString(u"db_name"_s), name);
        QCOMPARE(shownNames(home()->model()), QStringList {u"Mío"_s});
        QCOMPARE(DatabaseHelper::instance().getProjects().size(), 1);
        QCOMPARE(QDir(h->platform.documentsFolder()).entryList(QDir::Files), filesBefore);
    }

    void combineFromTheDrawer()
    {
        // Here: the study with one survey. The collector's file: a copy of it with two more surveys of the study,
        // and a project of its own with one.
        const Project study = sampleProject(u"Estudio"_s);
        h->projects->addProject(study);
        DatabaseHelper &db = DatabaseHelper::instance();
        // Must be stored before the copy is made: this survey is then in both files, and it is the
        // one the preview counts as already here.
        db.insertSurvey(sampleSurvey(study.id));
        const QString file = QDir(outside.path()).filePath(u"aula_b.db"_s);
        DatabaseCopy::copyFile(db.databasePath(), file);
        const Project own = sampleProject(u"Aula B"_s);
        {
            // The inner block closes this connection before the file is chosen for combining.
            SQLite::Database collector(file.toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement insert(collector, RowCodec::insertSql(RowCodec::Table::Projects, false));
            RowCodec codec;
            codec.bind(insert, own);
            insert.exec();
            // insertSurveys takes the connection to write to, so it can fill the collector's file
            // and leave the app's database alone.
            DatabaseHelper::insertSurveys(collector, {sampleSurvey(study.id, 2), sampleSurvey(study.id, 3),
                                                      sampleSurvey(own.id, 1, 2)});
        }
        // Sets the answer of the open dialog first, then goes through the drawer as a user would.
        // It returns before the preview is up, so callers wait for that dialog.
        const auto chooseCombine = [this, &file] {
            h->platform.nextOpenFile = file;
            h->app->findChild<QToolButton *>(u"drawerButton"_s)->click();
            auto *entry = home()->drawer()->findChild<QPushButton *>(u"combineEntryButton"_s);
            QVERIFY(entry != nullptr);
            QCOMPARE(entry->text(), u"Combinar con otra Base de Datos"_s);
            entry->click();
            QVERIFY(!home()->drawer()->isOpen());
        };
        // Turns each table row into one string with its cells joined by "|". It uses the dialog
        // without a null check, so call it only once the preview is known to be open.
        const auto previewRows = [] {
            QStringList rows;
            auto *table = findDialog(u"combinePreviewDialog"_s)->findChild<QTableWidget *>(u"combineTable"_s);
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c) {
                    cells << table->item(r, c)->text();
                }
                rows << cells.join(u'|');
            }
            return rows;
        };

        // Cancelled at the preview: nothing changes, nothing is told.
        chooseCombine();
        QTRY_VERIFY(findDialog(u"combinePreviewDialog"_s) != nullptr);
        // After the name come the surveys to add and those already here. Estudio has 2 new ones
        // and 1 shared; Aula B does not exist here yet, so it is marked as new, with its 1 survey.
        QCOMPARE(previewRows(), (QStringList {u"Estudio|2|1|0|0"_s, u"Aula B (nuevo)|1|0|0|0"_s}));
        saveShot(findDialog(u"combinePreviewDialog"_s), u"combine-preview"_s);
        findDialog(u"combinePreviewDialog"_s)->findChild<QPushButton *>(u"cancelButton"_s)->click();
        QTRY_VERIFY(findDialog(u"combinePreviewDialog"_s) == nullptr);
        QApplication::processEvents();
        QVERIFY(h->messages.isEmpty());
        QCOMPARE(db.getSurveysByProject(study.id).size(), 1);

        chooseCombine();
        QTRY_VERIFY(findDialog(u"combinePreviewDialog"_s) != nullptr);
        findDialog(u"combinePreviewDialog"_s)->findChild<QPushButton *>(u"combineButton"_s)->click();
        // The 3 added are 2 for Estudio and 1 for Aula B; the 1 already here is the survey both
        // files had from the start.
        QTRY_COMPARE(h->messages, QStringList {u"Se añadieron 3 encuestas a 2 proyectos; 1 ya estaba"_s});
        QCOMPARE(shownNames(home()->model()).size(), 2);
        QVERIFY(shownNames(home()->model()).contains(u"Aula B"_s));
        QCOMPARE(db.getSurveysByProject(study.id).size(), 3);
        QCOMPARE(db.getSurveysByProject(own.id).size(), 1);

        // The same file again adds nothing.
        chooseCombine();
        QTRY_VERIFY(findDialog(u"combinePreviewDialog"_s) != nullptr);
        // What the first run added now counts as present: 3 for Estudio and 1 for Aula B, which
        // make the 4 in the message below. Aula B also loses its "(nuevo)" mark.
        QCOMPARE(previewRows(), (QStringList {u"Estudio|0|3|0|0"_s, u"Aula B|0|1|0|0"_s}));
        QVERIFY(findDialog(u"combinePreviewDialog"_s)->findChild<QLabel *>(u"nothingNewLabel"_s) != nullptr);
        findDialog(u"combinePreviewDialog"_s)->findChild<QPushButton *>(u"combineButton"_s)->click();
        QTRY_COMPARE(h->messages.size(), 2);
        QCOMPARE(h->messages.last(), u"No se añadió ninguna encuesta; 4 ya estaban"_s);
        QCOMPARE(db.getSurveysByProject(study.id).size(), 3);
    }

    void exportWritesTheFile()
    {
        h->projects->addProject(sampleProject(u"Exportado"_s));
        const QString target = QDir(outside.path()).filePath(u"copia.db"_s);
        // The fake save dialog answers with this path, so the export runs without a real window.
        h->platform.nextSavePath = target;
        runSync(home()->_exportDatabase());
        QCOMPARE(h->platform.lastSaveTitle, u"Exportar base de datos"_s);
        QVERIFY(h->platform.lastSuggestedName.startsWith(
            u"tamsel_"_s + h->platform.preferences().getString(u"db_creation_date"_s).value()));
        QCOMPARE(h->messages, QStringList {u"Exportado a: "_s + target});
        SQLite::Database copy(target.toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(copy.execAndGet("SELECT name FROM projects").getString(), std::string("Exportado"));
    }

    void exportTakesWhatAnotherProgramLeftInTheWal()
    {
        h->projects->addProject(sampleProject(u"En el archivo"_s));
        DatabaseHelper &db = DatabaseHelper::instance();
        const QString path = db.databasePath();
        // SQLite can switch a file to WAL only when no other connection has it open, so the app's
        // own is closed first.
        db.close();
        // Another program holds the file in WAL mode: its newest project sits in the -wal file beside it.
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("PRAGMA journal_mode=WAL");
        // Without automatic checkpoints a commit does not move pages into the main file, so the
        // project inserted next stays in the -wal file.
        other.exec("PRAGMA wal_autocheckpoint=0");
        other.exec("INSERT INTO projects VALUES('P9', '2024-01-01T10:00:00.000', 'En el WAL', '', 'a', 'b', 'c', 'd', "
                   "'e')");
        // Opens the app's connection again. The other one must stay alive through the export,
        // because the last connection to close would write the -wal content into the main file and
        // leave nothing to test.
        db.database();
        const QString target = QDir(outside.path()).filePath(u"copia-wal.db"_s);
        h->platform.nextSavePath = target;
        runSync(home()->_exportDatabase());
        QCOMPARE(h->messages, QStringList {u"Exportado a: "_s + target});
        SQLite::Database copy(target.toStdString(), SQLite::OPEN_READONLY);
        // One project from the main file and one from the -wal file. Copying only the .db file
        // would give 1.
        QCOMPARE(copy.execAndGet("SELECT count(*) FROM projects").getInt(), 2);
        QCOMPARE(copy.execAndGet("SELECT name FROM projects WHERE id = 'P9'").getString(), std::string("En el WAL"));
        // The copy stands on its own: no -wal file needed beside it.
        QCOMPARE(copy.execAndGet("PRAGMA journal_mode").getString(), std::string("delete"));
    }

    void createAndEditProjects()
    {
        home()->findChild<QPushButton *>(u"saveButton"_s)->click();
        auto *form = h->top<ProjectFormScreen>();
        QVERIFY(form != nullptr);
        // One text for each field, in the order the fields were created, so this list must not be
        // shorter than the number of fields. The spaces around the name and the fifth text show
        // that values are stored as typed.
        const QStringList typed {u"  Proyecto  "_s, u"¿F?"_s, u"¿V?"_s, u"¿C?"_s, u" a "_s, u"b"_s};
        const auto fields = form->findChildren<ProjectTextField *>();
        for (int i = 0; i < fields.size(); ++i) {
            QTest::keyClicks(fields[i]->editor(), typed[i]);
        }
        saveShot(h->app.get(), u"project-form"_s);
        form->save();
        QVERIFY(h->top<HomeScreen>() != nullptr);
        QCOMPARE(home()->model()->rowCount(), 1);
        const Project created = DatabaseHelper::instance().getProjects().first();
        QCOMPARE(created.name, u"  Proyecto  "_s);
        QCOMPARE(created.openQuestion1, u" a "_s);
        QCOMPARE(created.csvUrl, QString());

        // A link is stored before the edit so that the checks below can show that saving a new
        // name does not lose it.
        Project linked = created.copyWith(u"https://enlace"_s);
        h->projects->updateProject(linked);
        h->navigator()->pushNamed(u"/project-edit"_s, created.id);
        auto *edit = h->top<ProjectEditScreen>();
        // The project is not loaded within the push itself, so the screen starts in Loading and
        // its fields can be used only after the wait on the next line.
        QCOMPARE(edit->state(), ProjectEditScreen::State::Loading);
        QTRY_COMPARE(edit->state(), ProjectEditScreen::State::Loaded);
        auto *name = edit->findChildren<ProjectTextField *>().first();
        QCOMPARE(name->text(), u"  Proyecto  "_s);
        saveShot(h->app.get(), u"project-edit"_s);
        name->setFieldValue(u"Nuevo nombre"_s);
        edit->_saveProject();
        QVERIFY(h->top<HomeScreen>() != nullptr);
        const Project edited = DatabaseHelper::instance().getProjects().first();
        QCOMPARE(edited.name, u"Nuevo nombre"_s);
        QCOMPARE(edited.id, created.id);
        QCOMPARE(edited.createdAt, created.createdAt);
        QCOMPARE(edited.csvUrl, u"https://enlace"_s);
        // The holder's list in memory must show the new name too, not only the database.
        QCOMPARE(h->projects->projects().first().name, u"Nuevo nombre"_s);

        // An id with no project ends in the Error state with its own text, not in an empty form.
        h->navigator()->pushNamed(u"/project-edit"_s, u"no-existe"_s);
        QTRY_COMPARE(h->top<ProjectEditScreen>()->state(), ProjectEditScreen::State::Error);
        QCOMPARE(h->top<ProjectEditScreen>()->findChild<QLabel *>(u"loadErrorLabel"_s)->text(),
                 u"Error cargando el proyecto"_s);
    }

    void projectFormsByKeyboard_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("new") << false;
        QTest::newRow("edit") << true;
    }

    void projectFormsByKeyboard()
    {
        QFETCH(bool, editing);
        h->app->activateWindow();
        // Key focus belongs to the active window; without this wait QApplication::focusWidget()
        // could be null.
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
        Screen *form = nullptr;
        if (editing) {
            const Project stored = sampleProject(u"Viejo"_s);
            h->projects->addProject(stored);
            h->navigator()->pushNamed(u"/project-edit"_s, stored.id);
            // The fields are collected and typed into only after the stored values have arrived.
            QTRY_COMPARE(h->top<ProjectEditScreen>()->state(), ProjectEditScreen::State::Loaded);
            form = h->top<ProjectEditScreen>();
        } else {
            home()->findChild<QPushButton *>(u"saveButton"_s)->click();
            form = h->top<ProjectFormScreen>();
        }
        QVERIFY(form != nullptr);
        const auto fields = form->findChildren<ProjectTextField *>();
        QCOMPARE(fields.size(), 6);
        fields.first()->focusField();
        // Enter moves from field to field, keeping each text on one line, and from the last to the button.
        for (int i = 0; i < fields.size(); ++i) {
            QTRY_COMPARE(QApplication::focusWidget(), fields[i]->editor());
            // Clears the field first. When editing, it still holds the stored text, and the typed
            // text would otherwise be mixed with it.
            fields[i]->setFieldValue(QVariant());
            QTest::keyClicks(QApplication::focusWidget(), u"Texto %1"_s.arg(i));
            // Fields 0, 2 and 4 use the main Return key, and 1, 3 and 5 the Enter key of the
            // number pad, so both are covered.
            QTest::keyClick(QApplication::focusWidget(), i % 2 == 0 ? Qt::Key_Return : Qt::Key_Enter,
                            i % 2 == 0 ? Qt::NoModifier : Qt::KeypadModifier);
        }
        auto *save = form->findChild<QPushButton *>(u"saveButton"_s);
        QCOMPARE(QApplication::focusWidget(), save);
        saveShot(h->app.get(), u"project-form-keyboard"_s);
        // An exact match shows that the Enter key left no line break in the text.
        QCOMPARE(fields.last()->text(), u"Texto 5"_s);
        // Enter on the last field only moves the focus to the button; nothing has been saved yet.
        QVERIFY(h->top<HomeScreen>() == nullptr);

        // Ctrl+Enter in any field saves, once, even when pressed twice at once.
        fields[2]->focusField();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(h->top<HomeScreen>() != nullptr);
        const QList<Project> stored = DatabaseHelper::instance().getProjects();
        // For a new project, a second save would show up here as a second row. When editing, the
        // count stays at 1 in either case.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().name, u"Texto 0"_s);
        QCOMPARE(stored.first().openQuestion2, u"Texto 5"_s);
    }

    void importOutcomeIsToldWhenTheRowIsGone_data()
    {
        QTest::addColumn<bool>("deleteProject");
        QTest::addColumn<QString>("expected");
        // The expected text is only the beginning of the message. Here the project still exists
        // and the import succeeds although its row is not shown.
        QTest::newRow("row hidden by the search") << false << u"Datos actualizados desde CSV"_s;
        // With the project gone there is nothing to attach the surveys to, so the import must end
        // in an error that the user still gets to see.
        QTest::newRow("project deleted meanwhile") << true << u"Error: "_s;
    }

    void importOutcomeIsToldWhenTheRowIsGone()
    {
        QFETCH(bool, deleteProject);
        QFETCH(QString, expected);
        SheetServer server;
        SheetServer::Answer slow;
        slow.body = "Marca temporal,a,b,c,d,e\r\n1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n";
        // The 600 ms leave time to remove the row while the download is still running.
        slow.delayMs = 600;
        server.serve(u"/hoja"_s, slow);
        Project project = sampleProject(u"Curso"_s);
        project.csvUrl = server.url(u"/hoja"_s).toString();
        h->projects->addProject(project);

        QVERIFY(chooseRowMenuEntry(home(), project.id, u"updateCsvAction"_s));
        // While the sheet downloads, the row leaves the list.
        if (deleteProject) {
            h->projects->deleteProject(project.id);
        } else {
            // Set, not typed: on a busy machine the import's progress window may already be up, and it takes the
            // keys (a user types this in the moment before it shows).
            // Words with a space: the search also looks in the project's id, and a random id may hold "zz".
            home()->findChild<QLineEdit *>(u"searchField"_s)->setText(u"no existe"_s);
        }
        // Confirms that the row has left the list in both cases before the outcome is awaited.
        QCOMPARE(home()->model()->rowCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(h->messages.size(), 1, 5000);
        QVERIFY2(h->messages.first().startsWith(expected), qPrintable(h->messages.first()));
        // The sheet has one line below its header, so one survey is stored. None may remain for a
        // deleted project.
        QCOMPARE(DatabaseHelper::instance().getSurveysByProject(project.id).size(), deleteProject ? 0 : 1);
        // Shown in the window's message bar, not only handed to it.
        auto *bar = h->app->findChild<MessageBar *>();
        QTRY_VERIFY(bar->isShowing() && bar->isVisible());
        QCOMPARE(bar->currentText(), h->messages.first());
    }
};

// Generates main() with a QApplication and runs the private slots. The moc file has to be included
// below because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestHome)
#include "tst_home.moc"
