/*
 * Drives the project and survey forms through a GUI harness while the database file cannot be
 * written, and checks the messages, the screen left on top and what ends up stored. open() brings
 * up a form by name and returns closures for its save and for the typed values, so one test body
 * serves several forms. The tests that block a save keep what they saw in locals, free the file
 * and only then compare, because a failed QCOMPARE leaves the test function at once. One test
 * imitates the program's own import instead, where the change has to wait rather than fail.
 */
#include "storage/bulk_job.h"
#include "storage/database_helper.h"
#include "support/full_disk.h"
#include "support/gui_harness.h"
#include "support/read_only.h"
#include "support/samples.h"
#include "ui/projects/project_edit_screen.h"
#include "ui/projects/project_form_screen.h"
#include "ui/projects/project_textfield.h"
#include "ui/surveys/radial_group.h"
#include "ui/surveys/survey_detail_screen.h"
#include "ui/surveys/survey_edit_screen.h"
#include "ui/surveys/survey_form_screen.h"
#include "ui/surveys/text_field_answer.h"

#include <SQLiteCpp/Database.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

// A save that cannot be stored (the file held by another program, or not writable) says so and keeps the form
// with what was typed; once the file is free again the same form saves.
class TestSaveFailure : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;
    // Both are stored by init(), so the edit and delete forms have something to load and the final
    // checks have known ids.
    Project project;
    Survey survey;

    // Opens the form, types into it and gives its save action and a check that what was typed is still there.
    struct OpenForm
    {
        // Compared by address with the navigator's top to tell whether the form is still open;
        // after the form has closed it is only compared, not followed.
        Screen *screen = nullptr;
        // Holds a plain pointer to the screen or dialog, so it may be called repeatedly, but only
        // while the form is open.
        std::function<void()> save;
        // Reads the live widgets at each call. For the deletion it is always true, as nothing is
        // typed there.
        std::function<bool()> keepsTyped;
    };

    // Names are matched exactly. One that matches none of the first three branches opens a survey
    // form, and it is the new-survey form unless the name is "survey edit".
    OpenForm open(const QString &form)
    {
        OpenForm result;
        if (form == u"project form"_s) {
            h->navigator()->pushNamed(u"/project-form"_s);
            auto *screen = h->top<ProjectFormScreen>();
            for (ProjectTextField *field : screen->findChildren<ProjectTextField *>()) {
                field->setFieldValue(u"escrito"_s);
            }
            result = {screen, [screen] { screen->save(); },
                      [screen] { return screen->findChildren<ProjectTextField *>().first()->text() == u"escrito"_s; }};
        } else if (form == u"project edit"_s) {
            h->navigator()->pushNamed(u"/project-edit"_s, project.id);
            auto *screen = h->top<ProjectEditScreen>();
            // The QTRY and QVERIFY macros leave their function with a plain return, which open()
            // cannot do because it returns a value. Inside a void lambda they compile; a failure
            // marks the test as failed and ends only the lambda.
            [&] { QTRY_COMPARE(screen->state(), ProjectEditScreen::State::Loaded); }();
            screen->findChildren<ProjectTextField *>().first()->setFieldValue(u"cambiado"_s);
            result = {screen, [screen] { screen->_saveProject(); },
                      [screen] { return screen->findChildren<ProjectTextField *>().first()->text() == u"cambiado"_s; }};
        } else if (form == u"survey delete"_s) {
            h->navigator()->pushNamed(u"/survey-detail"_s, QVariant::fromValue(survey));
            auto *screen = h->top<SurveyDetailScreen>();
            [&] { QTRY_VERIFY(screen->state() != SurveyDetailScreen::State::Loading); }();
            [&] { QVERIFY(chooseMenuEntry(screen, u"deleteAction"_s)); }();
            QDialog *dialog = nullptr;
            [&] { QTRY_VERIFY((dialog = findDialog(u"confirmDialog"_s)) != nullptr); }();
            // The confirmation dialog is left open and save() is the click on its button, so the
            // deletion starts when the test asks for it, not while the form is being opened.
            result = {screen, [dialog] {
                          for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                              if (button->text() == u"Eliminar"_s) {
                                  button->click();
                              }
                          }
                      },
                      [] { return true; }};
        } else {
            const bool edit = form == u"survey edit"_s;
            // The new-survey route takes the project's id, the edit route the survey's own id.
            h->navigator()->pushNamed(edit ? u"/survey-edit"_s : u"/survey-form"_s, edit ? survey.id : project.id);
            Screen *screen = h->navigator()->top();
            SurveyFields fields;
            if (edit) {
                auto *editScreen = h->top<SurveyEditScreen>();
                [&] { QTRY_COMPARE(editScreen->state(), SurveyEditScreen::State::Loaded); }();
                fields = editScreen->fields();
                result.save = [editScreen] { editScreen->_saveChanges(); };
            } else {
                auto *formScreen = h->top<SurveyFormScreen>();
                fields = formScreen->fields();
                result.save = [formScreen] { formScreen->submitFormCreateSurvey(); };
            }
            // The 5 and the text "escrito" are looked for again, first in the form by keepsTyped
            // and later in the stored survey.
            fields.question1->setFieldValue(2);
            fields.question2->setFieldValue(2);
            fields.question3->setFieldValue(5);
            fields.openAnswer1->setFieldValue(u"escrito"_s);
            fields.openAnswer2->setFieldValue(u"también"_s);
            result.screen = screen;
            result.keepsTyped = [fields] {
                return fields.openAnswer1->fieldValue().toString() == u"escrito"_s
                    && fields.question3->fieldValue() == QVariant(5);
            };
        }
        return result;
    }

private Q_SLOTS:
    // Runs before each data row too, so no row sees another's surveys or messages. The project
    // goes in before the survey that refers to it.
    void init()
    {
        h = std::make_unique<GuiHarness>();
        project = sampleProject(u"Curso"_s);
        h->projects->addProject(project);
        survey = sampleSurvey(project.id);
        h->surveys->addSurvey(survey);
    }

    void cleanup() { h.reset(); }

    void blockedSaveSaysWhyAndKeepsTheForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("message");
        const QString inUse = u"La base de datos está en uso por otro programa; "_s;
        const QString readOnly = u"La base de datos es de solo lectura; "_s;
        const QString diskFull = u"No queda espacio en el disco; "_s;
        const QList<std::pair<QString, QString>> forms {
            {u"project form"_s, u"no se guardó el proyecto"_s},
            {u"project edit"_s, u"no se guardaron los cambios del proyecto"_s},
            {u"survey form"_s, u"no se guardó la encuesta"_s},
            {u"survey edit"_s, u"no se guardaron los cambios de la encuesta"_s},
        };
        // Four forms by three kinds of block give twelve rows. Each message joins the reason and
        // what was not saved: "project form, locked" expects "La base de datos está en uso por
        // otro programa; no se guardó el proyecto".
        for (const auto &[form, notSaved] : forms) {
            QTest::addRow("%s, locked", qPrintable(form)) << form << u"locked"_s << inUse + notSaved;
            QTest::addRow("%s, read-only", qPrintable(form)) << form << u"read-only"_s << readOnly + notSaved;
            QTest::addRow("%s, disk full", qPrintable(form))
                << form << u"disk full"_s << diskFull + notSaved + u". Libere espacio y vuelva a intentarlo"_s;
        }
    }

    void blockedSaveSaysWhyAndKeepsTheForm()
    {
        QFETCH(QString, form);
        QFETCH(QString, block);
        QFETCH(QString, message);
        DatabaseHelper &db = DatabaseHelper::instance();
        const QString path = db.databasePath();
        // Opened before the file is blocked, so the edit forms can load and only the save meets
        // the obstacle.
        const OpenForm opened = open(form);
        QVERIFY(opened.screen);

        // Both are declared outside the branches so that the lock and the full disk outlast the
        // save.
        std::unique_ptr<SQLite::Database> other;
        std::unique_ptr<FullDisk> disk;
        if (block == u"locked"_s) {
            other = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE);
            // Takes the lock at once, without waiting for a first write, and holds it until this
            // connection is destroyed, which rolls the empty transaction back.
            other->exec("BEGIN EXCLUSIVE");
        } else if (block == u"disk full"_s) {
            // The disk fills up after the file was opened.
            disk = std::make_unique<FullDisk>();
            // The connection is opened again with the FullDisk object already in place but not yet
            // full, so opening succeeds and the save is what fails.
            db.close();
            db.database();
            disk->setFull(true);
        } else {
            db.close();
            // When protection does not take effect, it is undone before QSKIP leaves the function,
            // so the file is not left protected.
            if (!setWriteProtected(path, true)) {
                setWriteProtected(path, false);
                QSKIP("this system cannot make the file read-only for this process");
            }
            db.database();
        }
        opened.save();
        const bool stayed = h->navigator()->top() == opened.screen;
        const bool kept = opened.keepsTyped();
        // A copy, because the second save below may add messages of its own.
        const QStringList messages = h->messages;
        // Free the file again before checking, so a failed check leaves nothing locked behind.
        other.reset();
        if (disk) {
            disk->setFull(false);
        }
        // A connection opened on a protected file stays read-only, so lifting the protection is
        // not enough and the file is opened again.
        if (block == u"read-only"_s) {
            db.close();
            setWriteProtected(path, false);
            db.database();
        }
        QCOMPARE(messages, QStringList {message});
        QVERIFY(stayed);
        QVERIFY(kept);
        // Same form, same closure: the top screen is read right after the call, so the save has to
        // finish and close the form within it.
        opened.save();
        QVERIFY(h->navigator()->top() != opened.screen);
    }

    // A change made while the program's own import stores its rows is not waited for (the import may hold the file
    // for a minute) and not lost: the form closes saying it will be stored, and it is, once the import commits.
    void changeDuringOwnImportIsStoredAfterIt_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("queued");
        QTest::addColumn<QString>("stored");
        QTest::newRow("new survey") << u"survey form"_s << u"Se guardará al terminar la importación"_s
                                    << u"Se guardó la encuesta que esperaba a la importación"_s;
        QTest::newRow("edit") << u"survey edit"_s << u"Se guardará al terminar la importación"_s
                              << u"Se guardaron los cambios de la encuesta que esperaban a la importación"_s;
        QTest::newRow("delete") << u"survey delete"_s << u"Se eliminará al terminar la importación"_s
                                << u"Se eliminó la encuesta que esperaba a la importación"_s;
    }

    void changeDuringOwnImportIsStoredAfterIt()
    {
        QFETCH(QString, form);
        QFETCH(QString, queued);
        QFETCH(QString, stored);
        const QString path = DatabaseHelper::instance().databasePath();
        const OpenForm opened = open(form);
        QVERIFY(opened.screen);
        // Reads through the program's own connection, which sees committed rows only and so not
        // what the import has pending.
        const auto storedSurveys = [this] { return DatabaseHelper::instance().getSurveysByProject(project.id); };

        // The import's connection in the middle of its transaction, as it is while it stores its rows.
        auto job = std::make_unique<BulkJob>();
        // BEGIN IMMEDIATE keeps other writers out, and the update writes rows without changing
        // their content. Unlike the locked case above, a BulkJob is alive at the same time.
        auto import = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE);
        import->exec("BEGIN IMMEDIATE");
        import->exec("UPDATE projects SET name = name");
        opened.save();
        QTRY_VERIFY(h->navigator()->top() != opened.screen);
        const QStringList whileImporting = h->messages;
        const QList<Survey> before = storedSurveys();
        // Two retry intervals, so at least one retry falls inside the import and must leave the
        // database as it was.
        QTest::qWait(2 * SurveyProvider::kPendingRetryMs);
        const QList<Survey> stillBefore = storedSurveys();
        import->exec("COMMIT");
        import.reset();
        job.reset();
        QCOMPARE(whileImporting, QStringList {queued});
        // Still the one survey from init(), unchanged, even when the queued change is its
        // deletion.
        QCOMPARE(before, QList<Survey> {survey});
        QCOMPARE(stillBefore, before);

        // The stored message comes some time after the commit, so the check keeps the event loop
        // running. The extra parentheses stop the macro from splitting the list at its comma.
        QTRY_COMPARE(h->messages, (QStringList {queued, stored}));
        QCOMPARE(h->surveys->pendingChanges(), 0);
        const QList<Survey> after = storedSurveys();
        if (form == u"survey form"_s) {
            QCOMPARE(after.size(), 2);
            QVERIFY(after.contains(survey));
            // The order of the two surveys is not assumed: if the original is at index 0 the typed
            // one is at 1, otherwise at 0.
            const Survey typed = after.at(after.indexOf(survey) == 0 ? 1 : 0);
            QCOMPARE(typed.openAnswer1.value_or(QString()), u"escrito"_s);
            QCOMPARE(typed.question3, 5);
        } else if (form == u"survey edit"_s) {
            QCOMPARE(after.size(), 1);
            QCOMPARE(after.first().openAnswer1.value_or(QString()), u"escrito"_s);
            QCOMPARE(after.first().question3, 5);
        } else {
            QVERIFY(after.isEmpty());
        }
    }

    void readOnlyIsSaidAtStartUp()
    {
        DatabaseHelper &db = DatabaseHelper::instance();
        const QString path = db.databasePath();
        db.close();
        if (!setWriteProtected(path, true)) {
            setWriteProtected(path, false);
            QSKIP("this system cannot make the file read-only for this process");
        }
        // Opened only after the protection is on, so the program starts on a connection that
        // cannot write.
        db.database();
        MyApp app(*h->projects, *h->surveys, h->platform);
        const QString shown = app.messages()->currentText();
        db.close();
        setWriteProtected(path, false);
        QCOMPARE(shown, u"La base de datos es de solo lectura: no se podrán guardar cambios"_s);
    }

    // A disk full at start-up is named as such, and so is each save while it stays full; once room is freed the
    // same open file saves again.
    void fullDiskIsSaidAtStartUpAndAtEachSave()
    {
        DatabaseHelper &db = DatabaseHelper::instance();
        FullDisk disk;
        db.close();
        // Full before the file is opened, unlike the blocked save above, where the disk fills
        // afterwards.
        disk.setFull(true);
        db.database();
        MyApp app(*h->projects, *h->surveys, h->platform);
        const QString shown = app.messages()->currentText();
        const OpenForm opened = open(u"survey form"_s);
        opened.save();
        // Saved twice to show that the message comes at every attempt, not just the first.
        opened.save();
        const QStringList messages = h->messages;
        const bool stayed = h->navigator()->top() == opened.screen;
        disk.setFull(false);
        QCOMPARE(shown, u"No queda espacio en el disco: no se podrán guardar cambios hasta que se libere espacio"_s);
        const QString notSaved = u"No queda espacio en el disco; no se guardó la encuesta. Libere espacio y vuelva a "
                                 u"intentarlo"_s;
        QCOMPARE(messages, (QStringList {notSaved, notSaved}));
        QVERIFY(stayed);
        // No reopening here: the connection made while the disk was full has to write again by
        // itself.
        opened.save();
        QVERIFY(h->navigator()->top() != opened.screen);
        // The survey from init() plus one; the two failed saves left nothing behind.
        QCOMPARE(DatabaseHelper::instance().getSurveysByProject(project.id).size(), 2);
    }
};

// Creates a full QApplication, which the widgets need.
QTEST_MAIN(TestSaveFailure)
#include "tst_save_failure.moc"
