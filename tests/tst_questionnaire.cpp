/*
 * Checks paper survey forms from the printed page to the stored answer. The PDF tests lay out a
 * project's questions, write the file into a temporary directory shared by the whole class, and
 * turn it back into text with pdftotext, so that wordings, numbers and page breaks are compared as
 * a reader would meet them. The screen tests go through the project menu, the survey form and the
 * detail screens by clicks and keys, then look in the database for what was kept. Printed runs
 * have to be recorded before forms are typed or counted, since the missing numbers are worked out
 * from those runs. Machines without pdftotext still run the steps that come before the skip in
 * each test.
 */
#include "core/survey_answers_text.h"
#include "services/pdf_export.h"
#include "services/questionnaire.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "storage/questionnaire_store.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/surveys/radial_group.h"
#include "ui/surveys/survey_detail_screen.h"
#include "ui/surveys/survey_form_screen.h"
#include "ui/surveys/text_field_answer.h"
#include "ui/widgets/export_dialog.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// The printed questionnaire, read back by poppler's pdftotext page by page.
class TestQuestionnaire : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Blocks until the program ends and returns what it wrote to standard output, read as UTF-8. A
    // failed run gives nullopt, which keeps it apart from a run that succeeded and printed
    // nothing.
    static std::optional<QString> run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // waitForFinished is false both when the program could not be started and when it is still
        // running after 60 seconds, so the exit code is read for a finished process only.
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            return std::nullopt;
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The file written, kept for scripts/windows-test too, which reads it on Linux.
    QString write(const QString &name, const PdfExport::ReportLayout &layout)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // A QVERIFY cannot be used here because it returns without a value, so failure travels
            // as an empty path and the callers check for it.
            return {};
        }
        file.write(PdfExport::writePdf(layout));
        // Closing flushes the buffered bytes to disk; the copy below and pdftotext both open the
        // file by its path and would otherwise risk reading a shorter one.
        file.close();
        if (const QString shots = qEnvironmentVariable("TAMSEL_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            // The running test's name goes in front, giving for example
            // numberedCopies_cuestionario.pdf, so that tests using the same file name do not
            // replace each other's copies.
            const QString copy =
                QDir(shots).filePath(u"%1_%2"_s.arg(QLatin1StringView(QTest::currentTestFunction()), name));
            // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first
            // or the old PDF would stay in place.
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
        return path;
    }

    // Each page's text, joined into one line per page with single spaces (wrapped wordings read whole).
    static QStringList pages(const QString &path)
    {
        QStringList texts;
        // The "-" sends the text to standard output; without it pdftotext writes a .txt file next
        // to the PDF and run() would return nothing to split.
        const std::optional<QString> all = run(u"pdftotext"_s, {path, u"-"_s});
        if (!all) {
            return texts;
        }
        for (const QString &page : all->split(u'\f')) {
            texts << page.simplified();
        }
        // pdftotext ends each page with a form feed, the last one included, so two pages split
        // into three pieces. Dropping the empty tail makes the list's size the page count, which
        // the tests calculate with. Blank pages in the middle stay as empty strings, so indexes
        // still match pages.
        if (!texts.isEmpty() && texts.last().isEmpty()) {
            texts.removeLast();
        }
        return texts;
    }

    // Zero-based index of the first page holding the needle, or -1. Being zero-based, it is also
    // the number of pages before that page, which is how the tests measure the length of a form.
    static qsizetype pageOf(const QStringList &texts, const QString &needle)
    {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (texts[i].contains(needle)) {
                return i;
            }
        }
        return -1;
    }

// A macro because QSKIP works by returning from the function it stands in; inside a helper
// function it would leave the helper only and the test would carry on. It is used after the PDF
// has been written, so the file and its copy exist even where the test is then skipped.
#define SKIP_WITHOUT_PDFTOTEXT()                                                                                     \
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()) {                                                \
        QSKIP("pdftotext (Linux) is missing: scripts/windows-test reads the questionnaire");                        \
    }

    // Gives each question a wording of its own, so that finding one in the text tells which
    // question was printed and where. The accents and opening question marks also show that such
    // characters survive the way into the PDF and back.
    static Project studyProject()
    {
        Project project = sampleProject(u"Curso de Metodología 2024"_s);
        project.factibilityQuestion = u"¿Le gustaría seguir recibiendo las clases con este método?"_s;
        project.viabilityQuestion = u"¿Recomendaría este curso a otros compañeros de su facultad?"_s;
        project.qualityQuestion = u"¿Cómo valora la calidad de las clases recibidas?"_s;
        project.openQuestion1 = u"¿Qué aspectos del curso le parecieron más valiosos?"_s;
        project.openQuestion2 = u"¿Qué sugerencias haría para mejorar el curso?"_s;
        return project;
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the fonts are there before a layout or a
    // screen is built.
    void initTestCase() { Theme::registerFonts(); }

    // Every wording and answer text, the group values with "Otro", the numbers in order, and no question split.
    void numberedCopies()
    {
        const Project project = studyProject();
        // Each field is a label with its known values. "Otro" is in none of these lists, yet it is
        // looked for on the page below: the layout has to add it.
        QList<Questionnaire::GroupField> groups {{u"Sexo"_s, {u"F"_s, u"M"_s}},
                                                 {u"Año"_s, {u"1ro"_s, u"2do"_s, u"3ro"_s, u"4to"_s, u"5to"_s}}};
        // Many faculties push the questions down, so that one of them falls at a page's end.
        QStringList faculties;
        for (int i = 1; i <= 40; ++i) {
            faculties << u"Facultad de estudios número %1"_s.arg(i);
        }
        groups << Questionnaire::GroupField {u"Facultad"_s, faculties};
        Questionnaire::Options options;
        options.instructions = Questionnaire::defaultInstructions();
        // Three copies from number 41 must come out as 0041, 0042 and 0043.
        options.copies = 3;
        options.firstNumber = 41;
        const QString path = write(u"cuestionario.pdf"_s, Questionnaire::layout(project, groups, options));
        QVERIFY(!path.isEmpty());
        SKIP_WITHOUT_PDFTOTEXT();
        const QStringList texts = pages(path);
        // Each copy needs a page at least. This also stops the test when pdftotext failed, since
        // pages() then returns an empty list.
        QVERIFY(texts.size() >= 3);

        // The numbers in order, one form after another, on every page of their form.
        QStringList numbers;
        for (const QString &page : texts) {
            const QRegularExpressionMatch found = QRegularExpression(u"Nº (\\d{4})"_s).match(page);
            QVERIFY2(found.hasMatch(), qPrintable(page.left(80)));
            // A number is noted only when it differs from the one before, so a form of several
            // pages counts once. Pages out of order, such as 0041, 0042, 0041, would leave an
            // extra entry and fail the comparison.
            if (numbers.isEmpty() || numbers.last() != found.captured(1)) {
                numbers << found.captured(1);
            }
        }
        QCOMPARE(numbers, (QStringList {u"0041"_s, u"0042"_s, u"0043"_s}));

        // One text for the whole print, because these checks ask whether a wording appears at all,
        // not on which page.
        const QString all = texts.join(u' ');
        for (const QString &expected :
             {project.name, project.factibilityQuestion, project.viabilityQuestion, project.qualityQuestion,
              project.openQuestion1, project.openQuestion2, u"Fecha:"_s, u"Marque con una X"_s.toLower(), u"Sexo"_s,
              u"Facultad de estudios número 40"_s, u"Otro:"_s}) {
            // The second half lowers the page text but not the expected wording, so it helps only
            // wordings that are already in lower case, such as "marque con una x", which may be
            // printed with a capital.
            QVERIFY2(all.contains(expected, Qt::CaseSensitive) || all.toLower().contains(expected),
                     qPrintable(expected));
        }
        // The code is the failure message, so a missing answer can be told from its number.
        for (int code = 1; code <= 3; ++code) {
            QVERIFY2(all.contains(getAnswer(ClosedQuestion::Factibility, code)), qPrintable(QString::number(code)));
        }
        for (int code = 1; code <= 6; ++code) {
            QVERIFY2(all.contains(getAnswer(ClosedQuestion::Quality, code)), qPrintable(QString::number(code)));
        }

        // Within the first form, each question's first line and its last answer on one page.
        const qsizetype secondForm = pageOf(texts, u"Nº 0042"_s);
        // The index of form 0042's first page equals the page count of form 0041, so this slice is
        // exactly the first form. The numbers were compared above, so the search cannot have
        // returned -1 here.
        const QStringList first = texts.mid(0, secondForm);
        // Each pair is the beginning of a block and the last thing that must still be on its page.
        // The blank after "número 1" matters: without it the text would also match "número 10".
        // The word Facultad stands twice because the label is followed by the first value.
        const QList<std::pair<QString, QString>> questions {
            {u"1. ¿Le gustaría"_s, getAnswer(ClosedQuestion::Factibility, 3)},
            {u"3. ¿Cómo valora"_s, getAnswer(ClosedQuestion::Quality, 6)},
            {u"Facultad Facultad de estudios número 1 "_s, u"Otro:"_s},
        };
        for (const auto &[start, end] : questions) {
            const qsizetype page = pageOf(first, start);
            QVERIFY2(page >= 0, qPrintable(start));
            const qsizetype after = first[page].indexOf(start);
            // The search for the end starts at the beginning of the block, so an equal answer
            // printed earlier on the page does not count. If the end went to the next page,
            // indexOf gives -1, which is below any valid position and fails too.
            QVERIFY2(first[page].indexOf(end, after) > after, qPrintable(start + u" … "_s + end));
        }
        // The forms do not share a page.
        QCOMPARE(pageOf(texts, u"Nº 0043"_s), secondForm + first.size());
    }

    // The closed questions in another order; Letter paper; each form on two pages for printing on both sides.
    void orderPaperAndSheets()
    {
        const Project project = studyProject();
        Questionnaire::Options options;
        // The list holds question codes in printing order. The positions checked at the end show 2
        // as viability, 3 as quality and 1 as factibility.
        options.closedOrder = {2, 3, 1};
        options.paper = Questionnaire::Paper::Letter;
        options.pagesPerForm = 2;
        options.copies = 2;
        const PdfExport::ReportLayout laidOut = Questionnaire::layout(project, {}, options);
        // Two copies of two pages each. This is checked on the layout itself, so it holds even
        // where the PDF tools are missing and the rest is skipped.
        QCOMPARE(laidOut.pages.size(), 4);
        const QString path = write(u"carta.pdf"_s, laidOut);
        QVERIFY(!path.isEmpty());
        SKIP_WITHOUT_PDFTOTEXT();
        const std::optional<QString> info = run(u"pdfinfo"_s, {path});
        QVERIFY(info);
        // Letter measures 8.5 by 11 inches, and a PDF point is 1/72 inch: 8.5 × 72 = 612 and 11 ×
        // 72 = 792.
        QVERIFY2(info->contains(u"612 x 792 pts (letter)"_s), qPrintable(*info));
        const QString all = pages(path).join(u' ');
        // The printed number follows the position, not the question code, so viability, with code
        // 2, is looked for as "1.".
        const qsizetype viability = all.indexOf(u"1. "_s + project.viabilityQuestion);
        const qsizetype quality = all.indexOf(u"2. "_s + project.qualityQuestion);
        const qsizetype factibility = all.indexOf(u"3. "_s + project.factibilityQuestion);
        // Only the first needs its own test for -1: each later position must be greater than one
        // already known to be valid, so a missing question breaks the chain.
        QVERIFY(viability >= 0 && quality > viability && factibility > quality);
        // The open questions carry on the numbering after the three closed ones.
        QVERIFY(all.indexOf(u"4. "_s + project.openQuestion1) > factibility);
    }

    // From the project menu: the dialog, the PDF saved with the group fields and the numbers chosen; the paragraph
    // and the next number kept with the project for the next print.
    void fromTheProjectMenu()
    {
        GuiHarness h;
        const Project project = studyProject();
        h.projects->addProject(project);
        GroupStore::addFields(DatabaseHelper::instance().database(), project.id, {u"Sexo"_s});
        // The two surveys bring the values F and M into the project's field; the last check of
        // this test finds both printed as choices.
        h.surveys->addSurvey(sampleSurvey(project.id), {{u"Sexo"_s, u"F"_s}});
        h.surveys->addSurvey(sampleSurvey(project.id), {{u"Sexo"_s, u"M"_s}});
        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        auto *screen = h.top<ProjectDetailScreen>();
        QVERIFY(screen);
        QAction *action = h.app->findChild<QToolButton *>(u"projectMenuButton"_s)
                              ->menu()
                              ->findChild<QAction *>(u"printQuestionnaireAction"_s);
        QVERIFY(action);

        action->trigger();
        QDialog *options = nullptr;
        // The assignment is inside the macro because QTRY_VERIFY evaluates it again and again
        // while events are processed, until the dialog has appeared or the time is up.
        QTRY_VERIFY((options = findDialog(u"questionnaireDialog"_s)) != nullptr);
        auto *instructions = options->findChild<QPlainTextEdit *>(u"instructionsField"_s);
        QCOMPARE(instructions->toPlainText(), Questionnaire::defaultInstructions());
        QCOMPARE(options->findChild<QSpinBox *>(u"firstNumberField"_s)->value(), 1);
        instructions->setPlainText(u"Responda con sinceridad, por favor."_s);
        // Two copies from number 1 use up 1 and 2, hence the 3 proposed when the dialog is opened
        // again.
        options->findChild<QSpinBox *>(u"copiesField"_s)->setValue(2);
        options->findChild<QPushButton *>(u"continueButton"_s)->click();

        ExportDialog *dialog = waitForExportDialog(screen->window());
        QVERIFY(dialog);
        const QString saved = m_dir.filePath(u"menu.pdf"_s);
        // Set before the entry is pressed, so that the path is ready when saving asks for one.
        h.platform.nextSavePath = saved;
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"PDF guardado exitosamente"_s));
        QCOMPARE(h.platform.lastSuggestedName, Questionnaire::proposedSaveName(project));

        // The next print starts after the forms printed, with the paragraph typed.
        action->trigger();
        QTRY_VERIFY((options = findDialog(u"questionnaireDialog"_s)) != nullptr);
        QCOMPARE(options->findChild<QPlainTextEdit *>(u"instructionsField"_s)->toPlainText(),
                 u"Responda con sinceridad, por favor."_s);
        QCOMPARE(options->findChild<QSpinBox *>(u"firstNumberField"_s)->value(), 3);
        // Until the flow has ended: the dialog goes once the flow has read its answer.
        const QPointer<QDialog> cancelled(options);
        options->findChild<QPushButton *>(u"cancelButton"_s)->click();
        // The QPointer turns null when the dialog is deleted, not merely hidden.
        QTRY_VERIFY(cancelled.isNull());

        // Placed this late so that the dialog, the saving and the remembered number are tested on
        // machines without the tool as well.
        SKIP_WITHOUT_PDFTOTEXT();
        const QStringList texts = pages(saved);
        // Two forms of as many pages each.
        QCOMPARE(pageOf(texts, u"Nº 0002"_s) * 2, texts.size());
        const QString all = texts.join(u' ');
        for (const QString &expected : {u"Nº 0001"_s, u"Nº 0002"_s, u"Responda con sinceridad, por favor."_s,
                                        u"Sexo"_s, u"Otro:"_s}) {
            QVERIFY2(all.contains(expected), qPrintable(expected));
        }
        // The values come right after their label and in this order, with the free choice last;
        // single spaces are certain because pages() has simplified the text.
        QVERIFY(QRegularExpression(u"Sexo F M Otro:"_s).match(all).hasMatch());
    }

    // A stack of five paper forms typed from the keyboard alone, each number advancing by itself; a number typed
    // twice refused; the project screen's count and the numbers still missing.
    void typedStackOfForms()
    {
        GuiHarness h;
        const Project project = studyProject();
        h.projects->addProject(project);
        // Recorded before the form screen is opened. Of these eight numbers five get typed, which
        // leaves the 6, 7 and 8 expected further down.
        QuestionnaireStore::recordPrinted(DatabaseHelper::instance().database(), project.id, 1, 8);
        h.navigator()->pushNamed(u"/survey-form"_s, project.id);
        auto *form = h.top<SurveyFormScreen>();
        QVERIFY(form);
        QSpinBox *number = form->formNumberField();
        // isVisibleTo asks whether the field would show if the form did, so the answer does not
        // depend on the window being on screen.
        QVERIFY(number->isVisibleTo(form));
        QVERIFY(form->findChild<QPushButton *>(u"saveNextButton"_s)->isVisibleTo(form));
        // Asked again for every key, because Return moves the focus on; a widget remembered from
        // the start would receive the keys meant for the next field.
        const auto focused = [] { return QApplication::focusWidget(); };
        // Fills one form from wherever the focus is, so the first closed question must have it.
        // Three times "1" and Return answer the closed questions, Return leaves the first open
        // answer, and Ctrl+Return in the second saves.
        const auto typeOne = [&](const QString &answer) {
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(focused(), Qt::Key_1);
                QTest::keyClick(focused(), Qt::Key_Return);
            }
            QTest::keyClicks(focused(), answer);
            QTest::keyClick(focused(), Qt::Key_Return);
            QTest::keyClicks(focused(), u"nada"_s);
            QTest::keyClick(focused(), Qt::Key_Return, Qt::ControlModifier);
        };
        for (int i = 1; i <= 5; ++i) {
            // Waits, since the focus has to come back to the first question after the previous
            // save. The cast is there because QCOMPARE wants both sides of the same type.
            QTRY_COMPARE(focused(), static_cast<QWidget *>(form->fields().question1));
            QCOMPARE(number->value(), i);
            typeOne(u"respuesta %1"_s.arg(i));
            // Saving keeps the same screen and empties it, rather than putting a new one on top
            // for each form.
            QCOMPARE(h.top<SurveyFormScreen>(), form);
            // The number is padded with zeros to four digits, so 1 gives "Nº 0001".
            QCOMPARE(h.messages.last(), u"Formulario Nº %1 guardado"_s.arg(i, 4, 10, QChar(u'0')));
        }
        QCOMPARE(number->value(), 6);
        QCOMPARE(form->fields().openAnswer1->fieldValue().toString(), QString());

        // Form 3 again: refused, nothing stored, the number to correct.
        number->setValue(3);
        // Changing the number does not move the focus, and typeOne relies on it being on the first
        // question.
        form->fields().question1->setFocus();
        typeOne(u"otra vez"_s);
        QCOMPARE(h.messages.last(), u"El formulario Nº 0003 ya fue registrado"_s);
        // The focus goes to the number, the field that has to be corrected, instead of back to the
        // questions as after a save.
        QCOMPARE(focused(), static_cast<QWidget *>(number));
        SQLite::Database &db = DatabaseHelper::instance().database();
        // Still the five surveys from the loop: the refused one left no row behind.
        QCOMPARE(DatabaseHelper::instance().getSurveysByProject(project.id).size(), 5);
        const QuestionnaireStore::FormCount count = QuestionnaireStore::formCount(db, project.id);
        QCOMPARE(count.registered, 5);
        QCOMPARE(count.missing, (QList<int> {6, 7, 8}));

        h.navigator()->remove(form);
        // The survey of form 3 says so on its detail.
        const std::optional<QString> third = QuestionnaireStore::surveyOfForm(db, project.id, 3);
        // Must hold before the optional is dereferenced below.
        QVERIFY(third);
        h.navigator()->pushNamed(u"/survey-detail"_s,
                                 QVariant::fromValue(DatabaseHelper::instance().getSurveyById(*third)));
        auto *detail = h.top<SurveyDetailScreen>();
        // The card is looked up only after loading has finished, as the screen fills in its
        // content from the survey read.
        QTRY_VERIFY(detail->state() == SurveyDetailScreen::State::Loaded);
        QWidget *formCard = detail->findChild<QWidget *>(u"formCard"_s);
        QVERIFY(formCard);
        QCOMPARE(formCard->accessibleName(), u"Formulario en papel: Nº 0003"_s);
        h.navigator()->remove(detail);
        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        auto *screen = h.top<ProjectDetailScreen>();
        QVERIFY(screen);
        QTRY_COMPARE(screen->formsLabel()->text(), u"Formularios: 5 de 8 registrados"_s);
        screen->findChild<QPushButton *>(u"missingFormsButton"_s)->click();
        QDialog *missing = nullptr;
        QTRY_VERIFY((missing = findDialog(u"missingFormsDialog"_s)) != nullptr);
        // Three numbers in a row are shortened to the first and the last, joined by an en dash.
        QCOMPARE(missing->findChild<QPlainTextEdit *>(u"missingFormsText"_s)->toPlainText(), u"0006–0008"_s);
        missing->accept();
    }

    // Works on the store with hand-picked runs, to pin down how overlaps, gaps and the wrap back
    // to the start are counted, and that each project has numbers of its own.
    void countsAndRanges()
    {
        GuiHarness h;
        const Project project = studyProject();
        h.projects->addProject(project);
        SQLite::Database &db = DatabaseHelper::instance().database();
        // A project with nothing printed counts zero forms and starts at 1, without an error.
        QCOMPARE(QuestionnaireStore::formCount(db, project.id).printed, 0);
        QCOMPARE(QuestionnaireStore::nextNumber(db, project.id), 1);
        // Runs printed again, overlapping, and one apart.
        QuestionnaireStore::recordPrinted(db, project.id, 1, 10);
        QuestionnaireStore::recordPrinted(db, project.id, 5, 12);
        QuestionnaireStore::recordPrinted(db, project.id, 20, 21);
        // The next number follows the highest one printed, 21, and does not fill the unused gap
        // from 13 to 19.
        QCOMPARE(QuestionnaireStore::nextNumber(db, project.id), 22);
        for (const int typed : {2, 3, 4, 11, 20}) {
            const Survey s = sampleSurvey(project.id);
            DatabaseHelper::instance().insertSurvey(s, {}, typed);
        }
        const QuestionnaireStore::FormCount count = QuestionnaireStore::formCount(db, project.id);
        // Each number counts once: 1–10 and 5–12 together make 12 forms, and 20–21 add 2. Adding
        // up the runs would give 20.
        QCOMPARE(count.printed, 14);
        QCOMPARE(count.last, 21);
        QCOMPARE(count.registered, 5);
        // The 14 printed less the 5 typed leave 9: 1, the six from 5 to 10, 12 and 21. The gap
        // from 13 to 19 is not listed because those forms were not printed.
        QCOMPARE(QuestionnaireStore::rangesText(count.missing), u"0001, 0005–0010, 0012, 0021"_s);
        // From 11 the search goes upwards to 12. From 22 nothing is left above, so the next line
        // expects it to start over at 1.
        QCOMPARE(QuestionnaireStore::nextMissing(count, 11), std::optional<int>(12));
        QCOMPARE(QuestionnaireStore::nextMissing(count, 22), std::optional<int>(1));
        // Every form of a run typed: the form proposes the number after the last printed.
        Project other = studyProject();
        // Another id makes this a second project, whose run from 41 to 42 must not mix with the
        // numbers above.
        other.id = u"otro"_s;
        h.projects->addProject(other);
        QuestionnaireStore::recordPrinted(db, other.id, 41, 42);
        for (const int typed : {41, 42}) {
            DatabaseHelper::instance().insertSurvey(sampleSurvey(other.id), {}, typed);
        }
        h.navigator()->pushNamed(u"/survey-form"_s, other.id);
        QCOMPARE(h.top<SurveyFormScreen>()->formNumberField()->value(), 43);
        // The engine refuses a second survey from one form whatever the screen checked.
        QVERIFY_THROWS_EXCEPTION(std::exception, DatabaseHelper::instance().insertSurvey(sampleSurvey(project.id), {}, 2));
    }

    // Numbers are filled up to four digits with zeros, and longer ones are printed whole, not cut.
    void numberText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << u"Nº 0001"_s;
        QTest::newRow("four digits") << 569 << u"Nº 0569"_s;
        QTest::newRow("more") << 12345 << u"Nº 12345"_s;
    }

    void numberText()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(Questionnaire::formNumberText(number), text);
    }
};

// Creates a full QApplication, which the widgets and the focus checks need.
QTEST_MAIN(TestQuestionnaire)
#include "tst_questionnaire.moc"
