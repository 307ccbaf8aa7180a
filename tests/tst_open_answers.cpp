/*
 * Checks the path of an open answer from the text a person typed to the counted result. Texts are
 * reduced to a key so that spellings of one answer fall together; categories are attached to keys,
 * not to surveys, and the counts come from joining the two. The first tests work on lists in
 * memory, the next on a scratch database with import and export, and the last drives the screen by
 * keyboard and then recomputes the result from the database. In the database and screen tests the
 * steps build on the state left by earlier ones, so their order matters.
 */
#include "core/open_answers.h"
#include "services/database_transfer.h"
#include "services/google_sheets_service.h"
#include "services/open_answer_report.h"
#include "storage/answer_category_store.h"
#include "storage/database_helper.h"
#include "support/failures.h"
#include "support/gui_harness.h"
#include "ui/answers/open_answers_screen.h"
#include "ui/answers/open_question_pane.h"
#include "ui/projects/project_detail_screen.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/scratch_database.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <SQLiteCpp/Statement.h>

using namespace Qt::StringLiterals;

// Open answers grouped, coded in categories and counted.
class TestOpenAnswers : public QObject
{
    Q_OBJECT

    static Survey answering(const QString &projectId, const QString &valuable, const QString &suggestion = {})
    {
        Survey s = sampleSurvey(projectId);
        s.openAnswer1 = valuable;
        // A suggestion left out arrives as a null QString and is stored as no value at all; an
        // empty but non-null string would be stored as a given, empty answer.
        s.openAnswer2 = suggestion.isNull() ? std::nullopt : std::optional<QString>(suggestion);
        return s;
    }

    // Keeps the order the coding holds, so a comparison with a QStringList checks the order of the
    // categories as well as their names.
    static QStringList names(const OpenAnswers::Coding &coding)
    {
        QStringList out;
        for (const OpenAnswers::Category &c : coding.categories) {
            out << c.name;
        }
        return out;
    }

private Q_SLOTS:
    // Each row gives two spellings and whether they must end in the same key. The false rows
    // matter as much as the true ones: they stop the key from folding away differences that change
    // the answer.
    void answersThatAreOne_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case") << u"Las PRÁCTICAS"_s << u"las prácticas"_s << true;
        QTest::newRow("accents") << u"Métodos didácticos"_s << u"metodos didacticos"_s << true;
        QTest::newRow("spaces") << u"  las   clases \t"_s << u"las clases"_s << true;
        QTest::newRow("final punctuation") << u"Las clases!!!"_s << u"las clases."_s << true;
        QTest::newRow("ellipsis and opening mark") << u"¿Más práctica?…"_s << u"más práctica"_s << true;
        QTest::newRow("dieresis") << u"Bilingüe"_s << u"bilingue"_s << true;
        // Accents fold (é to e, ü to u) but ñ must not: stripping the mark from each letter alike
        // would make "año" and "ano" one answer.
        QTest::newRow("ñ is a letter") << u"El año"_s << u"el ano"_s << false;
        QTest::newRow("inner punctuation counts") << u"clases, prácticas"_s << u"clases prácticas"_s << false;
        // A closing bracket at the end is not treated like a final full stop, so these two texts,
        // which differ by that one character, stay apart.
        QTest::newRow("closing bracket kept") << u"todo (casi)"_s << u"todo (casi"_s << false;
        QTest::newRow("emoji kept") << u"Genial 👍"_s << u"genial"_s << false;
        QTest::newRow("other words") << u"las clases"_s << u"los clases"_s << false;
    }

    void answersThatAreOne()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(OpenAnswers::answerKey(a) == OpenAnswers::answerKey(b), same);
        // Two empty keys would compare equal and let a "same" row pass for nothing, so both the
        // comparison and this check are needed.
        QVERIFY(!OpenAnswers::answerKey(a).isEmpty());
    }

    // Nine texts go in: three spellings of one answer, three that hold no answer, two spellings of
    // another and one single, which makes 3 empty, 6 answered and 3 distinct answers.
    void groupingCountsEmptyApart()
    {
        const QList<QString> texts {u"Las prácticas."_s, u"las practicas"_s, u"LAS PRÁCTICAS"_s, QString(), u"  "_s,
                                    u"..."_s, u"El profesor"_s, u"el profesor"_s, u"Nada"_s};
        const OpenAnswers::Grouped g = OpenAnswers::group(texts);
        QCOMPARE(g.empty, 3); // missing, blank, and only punctuation
        QCOMPARE(g.answered, 6);
        QCOMPARE(g.answers.size(), 3);
        // The groups come with the most given first: 3, then 2, then 1 respondents.
        QCOMPARE(g.answers[0].respondents, 3);
        QCOMPARE(g.answers[1].respondents, 2);
        // The key is the folded form, here in lower case, while the text beside it stays as
        // somebody typed it.
        QCOMPARE(g.answers[1].key, u"el profesor"_s);
        QCOMPARE(g.answers[2].text, u"Nada"_s);
        // The spelling shown is one actually typed (each given once here: the first in order).
        QVERIFY(QStringList({u"Las prácticas."_s, u"las practicas"_s, u"LAS PRÁCTICAS"_s}).contains(g.answers[0].text));
    }

    // The result against counts made here survey by survey, with answers in several categories and some in none.
    void resultMatchesCountsByHand()
    {
        const QStringList pool {u"Las prácticas"_s, u"El profesor"_s, u"Prácticas y profesor"_s, u"Nada"_s,
                                u"La bibliografía"_s, QString()};
        QList<QString> texts;
        for (int i = 0; i < 997; ++i) {
            // Since 7i and i leave the same remainder by 6, the index walks the pool in order and
            // i / 13 shifts it by one after each 13 texts: i = 12 gives 84 % 6 = 0 and i = 13
            // gives (91 + 1) % 6 = 2. The mix is uneven but the same on each run.
            texts << pool[(i * 7 + i / 13) % pool.size()];
        }
        OpenAnswers::Coding coding;
        // "Vacía" gets no answer below, so the result must still list a category that nobody is
        // in.
        coding.categories = {{11, u"Prácticas"_s}, {12, u"Docentes"_s}, {13, u"Materiales"_s}, {14, u"Vacía"_s}};
        const auto key = [](const QString &t) { return OpenAnswers::answerKey(t); };
        // The keys are made from spellings without accents while the pool has them, so the counts
        // only come out if both sides go through answerKey.
        coding.byKey[key(u"las practicas"_s)] = {11};
        coding.byKey[key(u"el profesor"_s)] = {12};
        // One answer in two categories counts once in each, so the respondents of the rows can add
        // up to more than the people who answered.
        coding.byKey[key(u"practicas y profesor"_s)] = {11, 12};
        coding.byKey[key(u"la bibliografia"_s)] = {13};

        std::map<QString, int> expected;
        int answered = 0;
        int uncategorised = 0;
        for (const QString &t : texts) {
            // The pool's one blank is a null string, so isEmpty is enough for this count by hand;
            // blanks made of spaces or dots are covered by the grouping test.
            if (t.isEmpty()) {
                continue;
            }
            ++answered;
            if (t == u"Las prácticas"_s || t == u"Prácticas y profesor"_s) {
                ++expected[u"Prácticas"_s];
            }
            if (t == u"El profesor"_s || t == u"Prácticas y profesor"_s) {
                ++expected[u"Docentes"_s];
            }
            if (t == u"La bibliografía"_s) {
                ++expected[u"Materiales"_s];
            }
            if (t == u"Nada"_s) {
                ++uncategorised;
            }
        }
        const OpenAnswers::QuestionResult r = OpenAnswers::result(OpenAnswers::group(texts), coding, u"¿Qué?"_s);
        QCOMPARE(r.answered, answered);
        QCOMPARE(r.uncategorised, uncategorised);
        QCOMPARE(r.rows.size(), 4);
        for (qsizetype i = 0; i < r.rows.size(); ++i) {
            const OpenAnswers::ResultRow &row = r.rows[i];
            // For "Vacía" the map has no entry yet, and operator[] adds one with 0, which is the
            // count expected.
            QCOMPARE(row.respondents, expected[row.category]);
            // The share is taken of the people who answered, those without a category included and
            // the empty answers left out.
            QCOMPARE(row.percent, 100.0 * expected[row.category] / answered);
            if (i > 0) {
                QVERIFY(r.rows[i - 1].respondents >= row.respondents);
            }
        }
        // Rows are sorted by respondents, so the category with 0 ends up last, and with no answer
        // in it there is nothing to quote.
        QCOMPARE(r.rows.last().category, u"Vacía"_s);
        QVERIFY(r.rows.last().quote.isEmpty());
        // The quote is the category's answer given most often.
        for (const OpenAnswers::ResultRow &row : r.rows) {
            if (row.category == u"Materiales"_s) {
                QCOMPARE(row.quote, u"La bibliografía"_s);
            }
        }

        // By group: every survey in group "A" or "B" by its position; the columns add up to the whole.
        QList<QString> keys;
        QList<QString> groups;
        // The keys and groups are parallel lists, one entry per survey. Positions 0, 3, 6 and so
        // on are in "A", which makes 333 of the 997 texts, and the other 664 are in "B".
        for (qsizetype i = 0; i < texts.size(); ++i) {
            keys << key(texts[i]);
            groups << (i % 3 == 0 ? u"A"_s : u"B"_s);
        }
        const OpenAnswers::ResultByGroup byGroup =
            OpenAnswers::resultByGroup(u"Grupo"_s, {u"A"_s, u"B"_s}, keys, groups, coding, r);
        // Each survey is in exactly one group, so the two columns must add up to the undivided
        // figures; a survey dropped or counted twice would show here.
        QCOMPARE(byGroup.answered[0] + byGroup.answered[1], answered);
        QCOMPARE(byGroup.uncategorised[0] + byGroup.uncategorised[1], uncategorised);
        for (qsizetype line = 0; line < byGroup.categories.size(); ++line) {
            QCOMPARE(byGroup.counts[line][0] + byGroup.counts[line][1], expected[byGroup.categories[line]]);
        }
        int inA = 0;
        // Steps of 3 visit just the positions put in "A" above, which gives a count for one cell
        // that does not depend on the sums.
        for (qsizetype i = 0; i < texts.size(); i += 3) {
            inA += texts[i] == u"El profesor"_s || texts[i] == u"Prácticas y profesor"_s ? 1 : 0;
        }
        // The first index is the category's line and the second the group, 0 being "A" as in the
        // list passed in.
        QCOMPARE(byGroup.counts[byGroup.categories.indexOf(u"Docentes"_s)][0], inA);
    }

    // Categories are kept by answer, so a survey stored later with the same answer (any spelling) is in them;
    // merging, renaming and deleting keep the answers right.
    void categoriesKeptInTheFile()
    {
        ScratchDatabase scratch;
        DatabaseHelper &helper = DatabaseHelper::instance();
        SQLite::Database &db = helper.database();
        const Project project = sampleProject(u"Curso"_s);
        helper.insertProject(project);
        helper.insertSurvey(answering(project.id, u"Las prácticas"_s, u"Más horas"_s));
        helper.insertSurvey(answering(project.id, u"El profesor"_s));

        // The third argument tells which open question the category belongs to, 0 or 1; the id
        // returned is what the later calls use.
        const qint64 practice = AnswerCategoryStore::addCategory(db, project.id, 0, u"Prácticas"_s);
        const qint64 labs = AnswerCategoryStore::addCategory(db, project.id, 0, u"Laboratorio"_s);
        const qint64 hours = AnswerCategoryStore::addCategory(db, project.id, 1, u"Prácticas"_s); // other question
        // The name differs in case and has a space at the end, and is still refused: names are
        // compared without regard to either, within one question.
        QCOMPARE(failureOf([&] { AnswerCategoryStore::addCategory(db, project.id, 0, u"prácticas "_s); })->message(),
                 u"Ya existe una categoría con ese nombre"_s);
        QCOMPARE(failureOf([&] { AnswerCategoryStore::renameCategory(db, labs, u"  "_s); })->message(),
                 u"La categoría necesita un nombre"_s);
        // Assignments take answer keys, not survey ids. That is why the survey imported further
        // down is categorised without another call.
        AnswerCategoryStore::setAssigned(db, practice, {OpenAnswers::answerKey(u"Las prácticas"_s)}, true);
        AnswerCategoryStore::setAssigned(db, labs, {OpenAnswers::answerKey(u"Las prácticas"_s),
                                                    OpenAnswers::answerKey(u"el profesor"_s)}, true);
        AnswerCategoryStore::setAssigned(db, hours, {OpenAnswers::answerKey(u"Más horas"_s)}, true);

        // Imported later from a response file, spelt otherwise.
        const QString path = QDir(scratch.platform.root()).filePath(u"respuestas.csv"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"Marca temporal,¿Factible?,¿Viable?,¿Calidad?,¿Qué vale?,¿Qué mejorar?\n"
                   "5/03/2024 9:05:07,Sí,Sí,Muy buena,LAS PRACTICAS!,\n"_s.toUtf8());
        // Closed before the import reads the path, since QFile may still hold the written text in
        // its buffer.
        file.close();
        QCOMPARE(runSync(GoogleSheetsService::importSurveysFromFile(path, project.id)).added, 1);
        // This survey is not stored; it only carries the imported spelling for the look-up of its
        // category names below.
        Survey later;
        later.openAnswer1 = u"LAS PRACTICAS!"_s;
        // Reads the surveys and the categories afresh on each call, so each check sees what the
        // database holds and not a result kept from before.
        const auto results = [&] {
            return OpenAnswerReport::compute(db, project, helper.getSurveysByProject(project.id));
        };
        OpenAnswers::ProjectResults r = results();
        // "Laboratorio" has both answers, three people with the imported survey, and "Prácticas"
        // two, so the category added second comes first.
        QCOMPARE(r.questions[0].rows[0].category, u"Laboratorio"_s);
        QCOMPARE(r.questions[0].rows[0].respondents, 3);
        QCOMPARE(r.questions[0].rows[1].respondents, 2);
        QCOMPARE(r.questions[1].rows[0].respondents, 1);
        // The names are not listed by size here: "Laboratorio" has more people and still comes
        // second.
        QCOMPARE(r.codings[0].namesOf(OpenAnswers::answerKey(later.openAnswer1.value())),
                 u"Prácticas; Laboratorio"_s);

        // Merged: an answer in both counts once; the other question's category of the same name is untouched.
        AnswerCategoryStore::mergeCategories(db, labs, practice);
        r = results();
        QCOMPARE(names(r.codings[0]), QStringList {u"Prácticas"_s});
        // The merged category holds the union of both sets of answers: 2 for the classes and 1 for
        // the teacher give 3, where adding the old counts 3 and 2 would give 5.
        QCOMPARE(r.questions[0].rows[0].respondents, 3);
        QCOMPARE(r.questions[0].uncategorised, 0);
        QCOMPARE(r.questions[1].rows[0].respondents, 1);

        AnswerCategoryStore::renameCategory(db, practice, u"Práctica docente"_s);
        // With false the answer is taken out of the category again, which leaves 2 people in it
        // and 1 without any.
        AnswerCategoryStore::setAssigned(db, practice, {OpenAnswers::answerKey(u"el profesor"_s)}, false);
        r = results();
        QCOMPARE(r.questions[0].rows[0].category, u"Práctica docente"_s);
        QCOMPARE(r.questions[0].rows[0].respondents, 2);
        QCOMPARE(r.questions[0].uncategorised, 1);

        // Deleting a category takes its assignments with it but no survey: the three answers are
        // still counted, now without a category.
        AnswerCategoryStore::deleteCategory(db, practice);
        r = results();
        QVERIFY(!r.questions[0].hasCategories());
        QCOMPARE(r.questions[0].uncategorised, 3);
        // The one assignment left is that of "Más horas" in the other question, which the merging
        // and deleting must not touch.
        QCOMPARE(db.execAndGet("SELECT count(*) FROM answer_codes").getInt(), 1);
    }

    // The categories leave with the exported file and come back with it; a project deleted takes its own.
    void categoriesTravelWithTheFile()
    {
        // The copy lies in a folder of its own, so it outlives the first scratch database, which
        // is gone at the end of the block below.
        QTemporaryDir outside;
        const QString copy = QDir(outside.path()).filePath(u"copia.db"_s);
        Project project = sampleProject(u"Curso"_s);
        {
            ScratchDatabase scratch;
            DatabaseHelper &helper = DatabaseHelper::instance();
            helper.insertProject(project);
            helper.insertSurvey(answering(project.id, u"Las prácticas"_s));
            SQLite::Database &db = helper.database();
            const qint64 id = AnswerCategoryStore::addCategory(db, project.id, 0, u"Prácticas"_s);
            AnswerCategoryStore::setAssigned(db, id, {OpenAnswers::answerKey(u"Las prácticas"_s)}, true);
            const QByteArray bytes = runSync(DatabaseTransfer::exportSnapshot());
            // Going out of scope closes the file and writes out its buffer, so the copy is
            // complete by the time it is imported.
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // A second scratch database to which this test adds neither project nor category by hand,
        // so what is found after the import came with the copy.
        ScratchDatabase scratch;
        DatabaseHelper &helper = DatabaseHelper::instance();
        DatabaseTransfer::importDatabase(copy);
        SQLite::Database &db = helper.database();
        const OpenAnswers::Coding coding = AnswerCategoryStore::readCoding(db, project.id, 0);
        QCOMPARE(names(coding), QStringList {u"Prácticas"_s});
        QCOMPARE(coding.namesOf(OpenAnswers::answerKey(u"las practicas"_s)), u"Prácticas"_s);
        helper.deleteProject(project.id);
        // Both tables are counted: a deleted project must leave no category behind, and no
        // assignment pointing at one.
        QCOMPARE(db.execAndGet("SELECT count(*) FROM answer_categories").getInt(), 0);
        QCOMPARE(db.execAndGet("SELECT count(*) FROM answer_codes").getInt(), 0);
    }

    // The coding done with the keyboard only, as a researcher does it: the screen opens from the project screen's
    // key, Ctrl+N makes categories, digits put the selected answers in them, Enter goes to the next answer without
    // one, Ctrl+F searches; everything lands in the file.
    void keyboardCoding()
    {
        GuiHarness h;
        const Project project = sampleProject(u"Taller"_s);
        h.projects->addProject(project);
        // Nineteen surveys, two of them with an empty answer, so 17 people answered. "Las
        // prácticas" and "las practicas." are one answer given by 5 + 2 = 7.
        const QList<QPair<QString, int>> given {{u"Las prácticas"_s, 5}, {u"El profesor"_s, 4},
                                                 {u"las practicas."_s, 2}, {u"Los ejemplos"_s, 3},
                                                 {u"La bibliografía"_s, 2}, {u"Nada"_s, 1}, {u""_s, 2}};
        QList<Survey> surveys;
        for (const auto &[text, times] : given) {
            for (int i = 0; i < times; ++i) {
                surveys << answering(project.id, text);
            }
        }
        DatabaseHelper::insertSurveys(DatabaseHelper::instance().database(), surveys);
        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        QVERIFY(h.top<ProjectDetailScreen>());
        // Keys are sent to the widget with the focus, so the shortcut only reaches the screen once
        // the focus is inside it.
        QTRY_VERIFY(QApplication::focusWidget() != nullptr &&
                    h.top<ProjectDetailScreen>()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        OpenAnswersScreen *screen = nullptr;
        // The assignment sits inside the macro, so the look-up is repeated on each try and the
        // pointer is set when the wait ends.
        QTRY_VERIFY((screen = h.top<OpenAnswersScreen>()) != nullptr);
        QTRY_VERIFY(screen->isLoaded());
        OpenQuestionPane *pane = screen->pane(0);
        QTableView *view = pane->answerView();
        QTRY_VERIFY(view->hasFocus());
        // Most given first; the two spellings of one answer are one row.
        QCOMPARE(view->model()->rowCount(), 5);
        QCOMPARE(view->model()->index(0, 0).data().toString(), u"Las prácticas"_s);
        QCOMPARE(view->model()->index(0, 1).data().toInt(), 7);
        // The label goes on after three spaces; section keeps the part before them, and the rest
        // is not checked here.
        QCOMPARE(pane->uncodedLabel()->text().section(u"   "_s, 0, 0), u"Sin categorizar: 17"_s);

        // Waits for the dialog to close and the focus to return to the list before it ends, as the
        // next key is sent to whichever widget has the focus.
        const auto newCategory = [&](const QString &name) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
            QDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = findDialog(u"categoryNameDialog"_s)) != nullptr);
            QLineEdit *field = nullptr;
            QTRY_VERIFY((field = qobject_cast<QLineEdit *>(QApplication::focusWidget())) != nullptr);
            field->insert(name); // typed: QTest types only ASCII

            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(findDialog(u"categoryNameDialog"_s) == nullptr);
            QTRY_VERIFY(view->hasFocus());
        };
        // The order of creation fixes the digits: 1 is Prácticas, 2 Docentes and 3 Materiales.
        newCategory(u"Prácticas"_s);
        newCategory(u"Docentes"_s);
        newCategory(u"Materiales"_s);
        QCOMPARE(pane->categoryList()->count(), 3);
        // A name taken is said in the dialog, which keeps what was typed.
        QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
        QDialog *naming = nullptr;
        QTRY_VERIFY((naming = findDialog(u"categoryNameDialog"_s)) != nullptr);
        auto *nameField = naming->findChild<QLineEdit *>(u"categoryNameField"_s);
        nameField->insert(u"docentes"_s);
        QTest::keyClick(nameField, Qt::Key_Return);
        // Checked at once and by pointer: the dialog must be the same one, not a new one opened
        // after a refusal.
        QVERIFY(findDialog(u"categoryNameDialog"_s) == naming);
        QCOMPARE(naming->findChild<QLabel *>(u"categoryNameError"_s)->text(), u"Ya existe una categoría con ese nombre"_s);
        QCOMPARE(nameField->text(), u"docentes"_s);
        naming->findChild<QPushButton *>(u"cancelButton"_s)->click();
        QTRY_VERIFY(findDialog(u"categoryNameDialog"_s) == nullptr);
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(pane->categoryList()->count(), 3);

        // "Las prácticas" is current: 1 puts it in Prácticas; Enter goes to "El profesor", the next without one.
        QTest::keyClick(view, Qt::Key_1);
        QTest::keyClick(view, Qt::Key_Return);
        // The list runs by count: Las prácticas 7, El profesor 4, Los ejemplos 3, La bibliografía
        // 2, Nada 1.
        QCOMPARE(view->currentIndex().data().toString(), u"El profesor"_s);
        QTest::keyClick(view, Qt::Key_2);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(view->currentIndex().data().toString(), u"Los ejemplos"_s);
        // Two answers at once (Shift+Down): both in Materiales; pressed again, both out, then in again.
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(view->selectionModel()->selectedRows().size(), 2);
        QTest::keyClick(view, Qt::Key_3);
        QTest::keyClick(view, Qt::Key_3);
        // The second press took both answers out again, which leaves 3 + 2 + 1 = 6 people without
        // a category; the third press below leaves just the 1 of "Nada".
        QCOMPARE(pane->uncodedLabel()->text().section(u"   "_s, 0, 0), u"Sin categorizar: 6"_s);
        QTest::keyClick(view, Qt::Key_3);
        // A digit with no category does nothing.
        QTest::keyClick(view, Qt::Key_7);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(view->currentIndex().data().toString(), u"Nada"_s);
        QCOMPARE(pane->uncodedLabel()->text().section(u"   "_s, 0, 0), u"Sin categorizar: 1"_s);

        // Ctrl+F, a search, Enter back to the list: "profe" leaves one answer, which also goes in Prácticas.
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(pane->searchField()->hasFocus());
        // Typed in capitals to show that the search ignores case.
        QTest::keyClicks(pane->searchField(), u"PROFE"_s);
        QCOMPARE(view->model()->rowCount(), 1);
        QTest::keyClick(pane->searchField(), Qt::Key_Return);
        QVERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_1);

        // The result on screen and in the file.
        QTableWidget *table = pane->resultTable();
        // Prácticas now has 7 + 4 = 11 of the 17 people, and 11 / 17 is 64.7 %. Its quote is the
        // answer given most, in the spelling typed 5 times and not the one typed twice.
        QCOMPARE(table->item(0, 0)->text(), u"Prácticas"_s);
        QCOMPARE(table->item(0, 1)->text(), u"11"_s);
        QCOMPARE(table->item(0, 2)->text(), u"64.7 %"_s);
        QCOMPARE(table->item(0, 3)->text(), u"«Las prácticas»"_s);
        QCOMPARE(table->item(table->rowCount() - 1, 0)->text(), u"Sin categorizar"_s);
        QCOMPARE(table->item(table->rowCount() - 1, 1)->text(), u"1"_s);
        // Computed anew from the database, so it shows that the key presses were stored and not
        // just drawn.
        const OpenAnswers::ProjectResults stored = OpenAnswerReport::compute(
            DatabaseHelper::instance().database(), project, DatabaseHelper::instance().getSurveysByProject(project.id));
        QCOMPARE(stored.questions[0].rows[0].respondents, 11);
        QCOMPARE(stored.questions[0].uncategorised, 1);
        QCOMPARE(stored.codings[0].namesOf(OpenAnswers::answerKey(u"el profesor"_s)), u"Prácticas; Docentes"_s);

        // A frequent word as a way in: "prácticas" (both spellings, 7 people) leaves the answers that hold it.
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        // The search for "PROFE" has to go first, or it would narrow the list together with the
        // word.
        pane->searchField()->clear();
        QListWidgetItem *word = nullptr;
        for (int i = 0; i < pane->wordList()->count(); ++i) {
            if (pane->wordList()->item(i)->data(Qt::UserRole + 1).toString() == u"prácticas"_s) {
                word = pane->wordList()->item(i);
            }
        }
        QVERIFY(word != nullptr);
        // The figure counts people over both spellings, while the list below shows them as one
        // row.
        QVERIFY(word->text().contains(u"(7)"_s));
        Q_EMIT pane->wordList()->itemActivated(word);
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(view->model()->index(0, 0).data().toString(), u"Las prácticas"_s);
        auto *clear = pane->findChild<QPushButton *>(u"wordFilterButton"_s);
        QVERIFY(clear->isVisible());
        clear->click();
        QCOMPARE(view->model()->rowCount(), 5);

        // Tab leaves the answers for the categories; Enter there puts the selected answer in the chosen category
        // (the way to a tenth one, which has no key), and back in the answers Enter goes on as before.
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->currentIndex().data().toString(), u"Las prácticas"_s);
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(pane->categoryList()->hasFocus());
        // The third row is Materiales; Enter adds it beside Prácticas and does not replace it.
        pane->categoryList()->setCurrentRow(2);
        QTest::keyClick(pane->categoryList(), Qt::Key_Return);
        QCOMPARE(view->model()->index(0, 2).data().toString(), u"Prácticas; Materiales"_s);
        QTest::keyClick(pane->categoryList(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(view->hasFocus());

        // Esc clears a search before it would leave the screen; Ctrl+PgDown goes to the other question.
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(pane->searchField(), u"nada"_s);
        QCOMPARE(view->model()->rowCount(), 1);
        QTest::keyClick(pane->searchField(), Qt::Key_Escape);
        // The same screen must still be on top, as Escape was spent on clearing the search.
        QCOMPARE(h.top<OpenAnswersScreen>(), screen);
        QVERIFY(pane->searchField()->text().isEmpty());
        QCOMPARE(view->model()->rowCount(), 5);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(screen->tabs()->currentIndex(), 1);
        // The focus has to follow the tab, or the next shortcut would be sent to the question just
        // left.
        QTRY_VERIFY(screen->pane(1)->answerView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(screen->tabs()->currentIndex(), 0);

        // The label stays in view in the window.
        QVERIFY(pane->uncodedLabel()->isVisible());
        // A widget cut off by its parent still counts as visible, so the part really showing is
        // compared with the label's full height.
        QVERIFY(pane->uncodedLabel()->visibleRegion().boundingRect().height() >= pane->uncodedLabel()->height());
    }
};

// The class with Q_OBJECT stands in this .cpp, so the code moc generates for it must be included
// after it.
QTEST_MAIN(TestOpenAnswers)
#include "tst_open_answers.moc"
