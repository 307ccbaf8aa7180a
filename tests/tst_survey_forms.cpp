/*
 * Drives the survey form and edit screens in a live window with simulated keys, clicks and direct
 * calls, then checks what the widgets show, what the survey holder keeps and what the database
 * returns. init() builds a harness holding one project before a test runs, and cleanup() drops it.
 * A typical test opens a screen by route name, sets or types values into its SurveyFields, saves
 * or leaves, and reads the rows back by project or survey id. A null top<...>() tells that the
 * screen has closed, after which its pointers and fields must not be used.
 */
#include "core/isi_calculator.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/projects/home_screen.h"
#include "ui/surveys/radial_group.h"
#include "ui/surveys/survey_edit_screen.h"
#include "ui/surveys/survey_form_screen.h"
#include "ui/surveys/text_field_answer.h"
#include "ui/theme/theme.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The five texts all differ, so a label bound to the wrong question fails
// formShowsTheProjectsQuestions() instead of passing by chance.
Project questionnaire()
{
    Project p = sampleProject(u"Metodología activa"_s);
    p.factibilityQuestion = u"¿Consideras factible la metodología?"_s;
    p.viabilityQuestion = u"¿Consideras viable alcanzar los objetivos?"_s;
    p.qualityQuestion = u"¿Cómo evalúas la calidad de la metodología?"_s;
    p.openQuestion1 = u"¿Qué aspecto(s) le parece más valioso?"_s;
    p.openQuestion2 = u"¿Cómo podría mejorarse esta metodología?"_s;
    return p;
}

// Keeps the order of buttons(), so comparing the list checks the order of the options as well as
// their wording.
QStringList optionTexts(const RadialGroup *group)
{
    QStringList texts;
    for (const QRadioButton *button : group->buttons()) {
        texts << button->text();
    }
    return texts;
}

// The colour of the field's frame, read from a picture of the whole window.
QColor frameColour(QWidget *window, QWidget *field)
{
    const QImage shot = window->grab().toImage();
    // Samples the middle of the field's top edge: for a field 700 wide that is its point (350, 0),
    // mapped to window coordinates because the picture is of the window. mapTo() counts logical
    // units and pixelColor() counts image pixels, so the two agree at a device pixel ratio of 1.
    return shot.pixelColor(field->mapTo(window, QPoint(field->width() / 2, 0)));
}

// Judges focus by the colour on screen, not by hasFocus(), so it covers the painting as well. The
// match is exact; a blended or shaded frame would count as not focused.
bool framedAsFocused(QWidget *window, QWidget *field)
{
    return frameColour(window, field) == Theme::primary;
}

// Goes to the database and not to h->surveys, so a test sees what was really stored even if the
// holder's list disagrees.
QList<Survey> storedSurveys(const QString &projectId)
{
    return DatabaseHelper::instance().getSurveysByProject(projectId);
}

// Asked afresh at each call, so a run of keyClick(focused(), ...) follows the focus wherever the
// previous key moved it. It is null while no widget has focus, which is why tests wait with
// QTRY_COMPARE before the first key.
QWidget *focused()
{
    return QApplication::focusWidget();
}

} // namespace

// Typing a survey in and editing it: the two form controls, the form and edit screens, and the keyboard.
class TestSurveyForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;
    // The test's own copy of the project given to the holder: its id opens the screens and its
    // texts are the expected labels. Changing this copy alone changes nothing on screen.
    Project project;

    // Reads the top screen straight after the push, without waiting. An unknown project id still
    // yields a form screen, one whose showsForm() is false.
    SurveyFormScreen *openForm(const QString &projectId)
    {
        h->navigator()->pushNamed(u"/survey-form"_s, projectId);
        return h->top<SurveyFormScreen>();
    }

    SurveyEditScreen *openEdit(const QString &surveyId)
    {
        h->navigator()->pushNamed(u"/survey-edit"_s, surveyId);
        auto *edit = h->top<SurveyEditScreen>();
        // QTRY_VERIFY leaves the enclosing function with a bare return when it fails, which does
        // not compile in a function that returns a pointer. The lambda gives it a void function to
        // leave; after a timeout the failure is recorded and openEdit() still returns the screen.
        [&] { QTRY_VERIFY(edit->state() != SurveyEditScreen::State::Loading); }();
        return edit;
    }

    // Sets values directly, without keys or focus changes, for tests where typing is not the
    // point. The numbers are option codes counted from 1, up to 3 for the first two questions and
    // up to 6 for the third; a null string leaves an answer blank.
    void fill(const SurveyFields &f, int q1, int q2, int q3, const QString &a1, const QString &a2)
    {
        f.question1->setFieldValue(q1);
        f.question2->setFieldValue(q2);
        f.question3->setFieldValue(q3);
        f.openAnswer1->setFieldValue(a1);
        f.openAnswer2->setFieldValue(a2);
    }

private Q_SLOTS:
    void init()
    {
        h = std::make_unique<GuiHarness>();
        project = questionnaire();
        h->projects->addProject(project);
        // focusWidget() and keyboard focus depend on an active window. If the window does not
        // become active in time, the check fails here and Qt Test does not run the test function.
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
    }
    // Runs after each test or data row, after a failed one too. Without it the assignment in
    // init() would build the new harness before destroying the old one, and two would exist at
    // once.
    void cleanup() { h.reset(); }

    // Each row gives the keys pressed in order and the value they must leave; an invalid QVariant
    // stands for no choice.
    void radialGroupKeys_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("nothing chosen") << Qt::Vertical << QList<int> {} << QVariant();
        QTest::newRow("digit") << Qt::Vertical << QList<int> {Qt::Key_5} << QVariant(5);
        // A horizontal group has three options here, so 7 matches none and must leave the earlier
        // choice of 2 alone, neither clearing nor clamping it.
        QTest::newRow("digit past the options") << Qt::Horizontal << QList<int> {Qt::Key_2, Qt::Key_7} << QVariant(2);
        QTest::newRow("down from none") << Qt::Vertical << QList<int> {Qt::Key_Down} << QVariant(1);
        QTest::newRow("up from none") << Qt::Vertical << QList<int> {Qt::Key_Up} << QVariant(6);
        QTest::newRow("right then left") << Qt::Horizontal << QList<int> {Qt::Key_3, Qt::Key_Left} << QVariant(2);
        QTest::newRow("down wraps") << Qt::Vertical << QList<int> {Qt::Key_6, Qt::Key_Down} << QVariant(1);
        QTest::newRow("space chooses the first") << Qt::Horizontal << QList<int> {Qt::Key_Space} << QVariant(1);
    }

    void radialGroupKeys()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QList<int>, keys);
        QFETCH(QVariant, value);
        // The expected values rest on these counts: Up with nothing chosen lands on the last of
        // six options, so that row expects 6, and Down from 6 wraps to 1.
        const int count = orientation == Qt::Vertical ? 6 : 3;
        QList<RadialGroup::Option> options;
        for (int code = 1; code <= count; ++code) {
            options.append({code, QString::number(code)});
        }
        RadialGroup group(u"q"_s, u"Pregunta"_s, options, orientation, requiredValidator);
        for (int key : keys) {
            // The group is not shown or focused; keyClick() delivers the key straight to the
            // widget it is given.
            QTest::keyClick(&group, Qt::Key(key));
        }
        QCOMPARE(group.fieldValue(), value);
        // The validator must report an error exactly when nothing is chosen: the row without keys
        // expects one, and a row ending in a choice expects none.
        QCOMPARE(requiredValidator(group.fieldValue()).has_value(), !value.isValid());
        // A value set from a map chooses its option; one of no option clears the choice.
        group.setFieldValue(2);
        QCOMPARE(group.fieldValue(), QVariant(2));
        group.setFieldValue(0);
        QCOMPARE(group.fieldValue(), QVariant());
    }

    void answerFieldGrowsToThreeLinesThenScrolls()
    {
        auto *form = openForm(project.id);
        TextFieldAnswer *field = form->fields().openAnswer1;
        // The number of lines depends on the wrapping width, so the heights are worth measuring
        // only once the layout has given the editor its real width.
        QTRY_VERIFY(field->editor()->width() > 300);
        const int oneLine = field->editor()->height();
        QCOMPARE(field->shownLines(), 1);
        field->setFieldValue(u"uno\ndos"_s);
        QCOMPARE(field->shownLines(), 2);
        QVERIFY(field->editor()->height() > oneLine);
        // 3200 characters with no line break, so reaching three shown lines proves that wrapped
        // lines are counted and not only paragraphs.
        field->setFieldValue(QString(u"palabra "_s).repeated(400));
        QCOMPARE(field->shownLines(), 3);
        const int threeLines = field->editor()->height();
        // Three lines fit without a scroll bar; more scroll.
        field->setFieldValue(u"uno\ndos\ntres"_s);
        QCOMPARE(field->editor()->height(), threeLines);
        // The scroll range may be updated after the text changes. Retrying would not help, because
        // a stale 0 would pass at the first look, so events run for a moment before the check.
        QTest::qWait(20);
        QCOMPARE(field->editor()->verticalScrollBar()->maximum(), 0);
        field->setFieldValue(u"1\n2\n3\n4\n5\n6"_s);
        QCOMPARE(field->editor()->height(), threeLines);
        // Here the awaited state differs from the previous one, so retrying until it appears is
        // sound.
        QTRY_VERIFY(field->editor()->verticalScrollBar()->maximum() > 0);
        field->setFieldValue(QString());
        QCOMPARE(field->editor()->height(), oneLine);
    }

    void formShowsTheProjectsQuestions()
    {
        auto *form = openForm(project.id);
        QVERIFY(form->showsForm());
        QCOMPARE(form->title(), u"Nueva Encuesta"_s);
        const SurveyFields &f = form->fields();
        QCOMPARE(f.question1->label(), project.factibilityQuestion);
        QCOMPARE(f.question2->label(), project.viabilityQuestion);
        QCOMPARE(f.question3->label(), project.qualityQuestion);
        QCOMPARE(f.openAnswer1->label(), project.openQuestion1);
        QCOMPARE(f.openAnswer2->label(), project.openQuestion2);
        // The parentheses around the list are needed: the preprocessor does not treat braces as
        // grouping, so the commas would split it into extra macro arguments.
        QCOMPARE(optionTexts(f.question1), (QStringList {u"Sí"_s, u"No sé"_s, u"No"_s}));
        QCOMPARE(optionTexts(f.question2), optionTexts(f.question1));
        QCOMPARE(optionTexts(f.question3),
                 (QStringList {u"Muy buena"_s, u"No es tan buena"_s, u"Me es indiferente"_s,
                               u"Menos calidad de lo esperado"_s, u"No tiene ninguna calidad"_s,
                               u"No sé qué decir"_s}));
        QCOMPARE(f.question1->orientation(), Qt::Horizontal);
        QCOMPARE(f.question3->orientation(), Qt::Vertical);
        // The positions compared next mean something only after the buttons have been laid out and
        // shown.
        QTRY_VERIFY(f.question1->buttons().last()->isVisible());
        // Side by side on one line; one under the other.
        QCOMPARE(f.question1->buttons()[0]->y(), f.question1->buttons()[2]->y());
        QVERIFY(f.question1->buttons()[0]->x() < f.question1->buttons()[2]->x());
        QCOMPARE(f.question3->buttons()[0]->x(), f.question3->buttons()[5]->x());
        QVERIFY(f.question3->buttons()[0]->y() < f.question3->buttons()[5]->y());
        // At most 800 wide, centred in the wider window; the button centred beneath the fields.
        QVERIFY(h->app->width() > 900);
        QTRY_VERIFY(f.question1->width() <= 800);
        const QRect box(f.question1->mapTo(h->app.get(), QPoint(0, 0)), f.question1->size());
        // The lower bound catches a field that shrinks to its contents instead of filling the
        // column.
        QVERIFY2(box.width() <= 800 && box.width() > 700, qPrintable(QString::number(box.width())));
        // Two pixels of slack cover integer rounding. In a window 1000 wide, a box 800 wide
        // starting at 100 spans 100 to 899, so its center() is 499 while half the window is 500.
        QVERIFY(qAbs(box.center().x() - h->app->width() / 2) <= 2);
        auto *save = form->findChild<QPushButton *>(u"saveButton"_s);
        QCOMPARE(save->text(), u"Crear Encuesta"_s);
        QVERIFY(qAbs(save->mapTo(h->app.get(), save->rect().center()).x() - h->app->width() / 2) <= 2);
        QVERIFY(save->y() > f.openAnswer2->y());
        saveShot(h->app.get(), u"survey-form"_s);
    }

    void blankAnswersAreRefusedSpacesKept()
    {
        auto *form = openForm(project.id);
        const SurveyFields &f = form->fields();
        f.question1->setFieldValue(1);
        // Spaces alone count as blank for validation, though spaces around real text are stored
        // untouched, as the second half of this test checks.
        f.openAnswer1->setFieldValue(u"   "_s);
        form->submitFormCreateSurvey();
        QCOMPARE(f.question1->errorText(), QString());
        for (const QString &error : {f.question2->errorText(), f.question3->errorText(), f.openAnswer1->errorText(),
                                     f.openAnswer2->errorText()}) {
            QCOMPARE(error, u"Este campo es obligatorio"_s);
        }
        // Focus goes to the first field that failed, which is question2 because question1 was
        // answered.
        QTRY_VERIFY(f.question2->hasFocus());
        // This field has the focus as well as an error, and the error colour must win over the
        // focus colour.
        QCOMPARE(frameColour(h->app.get(), f.question2), Theme::error);
        QCOMPARE(frameColour(h->app.get(), f.openAnswer2), Theme::error);
        QVERIFY(frameColour(h->app.get(), f.question1) != Theme::error);
        QCOMPARE(h->top<SurveyFormScreen>(), form);
        QVERIFY(storedSurveys(project.id).isEmpty());
        saveShot(h->app.get(), u"survey-form-errors"_s);

        // Leading and trailing spaces, a tab and a final line break must all reach the database,
        // so trimming may serve the blank check but not the stored value.
        fill(f, 2, 2, 4, u"  con espacios  "_s, u"\tsugerencia\n"_s);
        form->submitFormCreateSurvey();
        QVERIFY(h->top<SurveyFormScreen>() == nullptr);
        const QList<Survey> stored = storedSurveys(project.id);
        QCOMPARE(stored.size(), 1);
        const Survey &s = stored.first();
        QCOMPARE(s.openAnswer1, std::optional<QString>(u"  con espacios  "_s));
        QCOMPARE(s.openAnswer2, std::optional<QString>(u"\tsugerencia\n"_s));
        QCOMPARE(s.origin, u"local"_s);
        QCOMPARE(s.projectId, project.id);
        // The last number is the expected isi, written out as 4 for the answers 2, 2, 4. That pins
        // the result itself, where keyboardOnly() compares with calculateISI().
        QCOMPARE((QList<int> {s.question1, s.question2, s.question3, s.isi}), (QList<int> {2, 2, 4, 4}));
        QCOMPARE(s.id.size(), 26);
        // A day either way keeps the check from failing when the test runs across midnight.
        QVERIFY(qAbs(s.createdAt.date().daysTo(QDate::currentDate())) <= 1);
        QCOMPARE(h->surveys->surveys().size(), 1);
        QVERIFY(h->messages.isEmpty());
    }

    void keyboardOnly()
    {
        auto *form = openForm(project.id);
        const SurveyFields &f = form->fields();
        // The form focuses its first question by itself, so the keyboard can be used without a
        // click; the test waits because that may happen after the push.
        QTRY_COMPARE(focused(), f.question1);
        QVERIFY(framedAsFocused(h->app.get(), f.question1));
        QTest::keyClick(focused(), Qt::Key_2);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), f.question2);
        QVERIFY(framedAsFocused(h->app.get(), f.question2));
        QVERIFY(!framedAsFocused(h->app.get(), f.question1));
        // 3 and then Left leaves question2 at 2, so both ways of choosing act on the same value.
        QTest::keyClick(focused(), Qt::Key_3);
        QTest::keyClick(focused(), Qt::Key_Left);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), f.question3);
        QTest::keyClick(focused(), Qt::Key_4, Qt::KeypadModifier);
        // Enter moves on as Tab does (a Shift+Enter is left alone).
        QTest::keyClick(focused(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(focused(), f.question3);
        QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(focused(), f.openAnswer1->editor());
        // The 3 must end up in the text: a digit picks an option in a radial group but is ordinary
        // input in an answer.
        QTest::keyClicks(focused(), u"Util 3 veces"_s);
        // In an answer too Enter moves on; Shift+Enter breaks the line.
        QTest::keyClick(focused(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(focused(), f.openAnswer1->editor());
        QTest::keyClicks(focused(), u"o mas"_s);
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(focused(), f.openAnswer2->editor());
        QTest::keyClicks(focused(), u"Mas practica"_s);
        QTest::keyClick(focused(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(), f.openAnswer1->editor());
        saveShot(h->app.get(), u"survey-form-keyboard"_s);
        // Saving from the first answer, reached with Shift+Tab, shows that Ctrl+Enter does not
        // depend on being in the last field.
        QTest::keyClick(focused(), Qt::Key_Return, Qt::ControlModifier);

        QVERIFY(h->top<SurveyFormScreen>() == nullptr);
        const QList<Survey> stored = storedSurveys(project.id);
        QCOMPARE(stored.size(), 1);
        const Survey &s = stored.first();
        QCOMPARE((QList<int> {s.question1, s.question2, s.question3, s.isi}),
                 (QList<int> {2, 2, 4, calculateISI(2, 2, 4)}));
        // The line break comes from Shift+Enter and must read back as a plain '\n'. The Enter that
        // left the field must add nothing to the text.
        QCOMPARE(s.openAnswer1, std::optional<QString>(u"Util 3 veces\no mas"_s));
        QCOMPARE(s.openAnswer2, std::optional<QString>(u"Mas practica"_s));
    }

    // "1 Enter 1 Enter 1 Enter text Enter text Ctrl+Enter": the whole survey from the keyboard, Enter after each field.
    void enterAfterEachField()
    {
        auto *form = openForm(project.id);
        const SurveyFields &f = form->fields();
        QTRY_COMPARE(focused(), f.question1);
        // Each widget here is the one that must hold the focus after answering the one before it.
        // The third question is handled after the loop because its successor takes focus in its
        // inner editor, not in the TextFieldAnswer itself.
        for (QWidget *next : {static_cast<QWidget *>(f.question2), static_cast<QWidget *>(f.question3)}) {
            QTest::keyClick(focused(), Qt::Key_1);
            QTest::keyClick(focused(), Qt::Key_Return);
            QCOMPARE(focused(), next);
        }
        QTest::keyClick(focused(), Qt::Key_1);
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(focused(), f.openAnswer1->editor());
        QTest::keyClicks(focused(), u"uno"_s);
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(focused(), f.openAnswer2->editor());
        QTest::keyClicks(focused(), u"dos"_s);
        QTest::keyClick(focused(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(h->top<SurveyFormScreen>() == nullptr);
        const QList<Survey> stored = storedSurveys(project.id);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().openAnswer1, std::optional<QString>(u"uno"_s));
        QCOMPARE(stored.first().openAnswer2, std::optional<QString>(u"dos"_s));
    }

    void backStoresNothing()
    {
        const Survey stored = sampleSurvey(project.id, 1, 1, 1);
        h->surveys->addSurvey(stored);
        auto *form = openForm(project.id);
        // The form is filled in completely, so nothing but the Escape key can be the reason that
        // no survey is stored.
        fill(form->fields(), 1, 2, 3, u"a"_s, u"b"_s);
        QTRY_COMPARE(focused(), form->fields().question1);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(h->top<SurveyFormScreen>() == nullptr);

        auto *edit = openEdit(stored.id);
        QCOMPARE(edit->state(), SurveyEditScreen::State::Loaded);
        fill(edit->fields(), 3, 3, 5, u"otra"_s, u"cosa"_s);
        // Takes the last back button found in the window, relying on the screen opened last coming
        // last in the search; a screen underneath may have its own.
        h->app->findChildren<QToolButton *>(u"backButton"_s).last()->click();
        QVERIFY(h->top<SurveyEditScreen>() == nullptr);
        // Compares whole surveys, so the test fails on an extra row as well as on a changed field
        // in the existing one.
        QCOMPARE(storedSurveys(project.id), QList<Survey> {stored});
        QCOMPARE(h->surveys->surveys(), QList<Survey> {stored});
    }

    void missingProjectAndLabelsThatFollowTheProject()
    {
        auto *missing = openForm(u"no-existe"_s);
        QVERIFY(!missing->showsForm());
        QCOMPARE(missing->title(), u"Error"_s);
        QCOMPARE(missing->findChild<QLabel *>(u"notFoundLabel"_s)->text(), u"Proyecto no encontrado"_s);
        saveShot(h->app.get(), u"survey-form-missing-project"_s);
        h->navigator()->pop();

        auto *form = openForm(project.id);
        form->fields().openAnswer1->setFieldValue(u"escrito"_s);
        form->fields().question2->setFieldValue(3);
        Project reworded = project;
        reworded.viabilityQuestion = u"¿Es viable?"_s;
        // The change goes through the holder while the form is open, so the label has to follow it
        // without the screen being reopened.
        h->projects->updateProject(reworded);
        QCOMPARE(form->fields().question2->label(), u"¿Es viable?"_s);
        QCOMPARE(form->fields().question2->fieldValue(), QVariant(3));
        QCOMPARE(form->fields().openAnswer1->text(), u"escrito"_s);
        // While the list is reloaded the project is briefly not held; what was typed survives that too.
        h->projects->clear();
        QVERIFY(!form->showsForm());
        // The projects come back from storage and the same form object shows its fields again. The
        // checks that follow would fail if the screen had rebuilt its fields empty.
        h->projects->loadProjects();
        QVERIFY(form->showsForm());
        QCOMPARE(form->title(), u"Nueva Encuesta"_s);
        QCOMPARE(form->fields().openAnswer1->text(), u"escrito"_s);
    }

    void longPastesThenSaveAtOnce_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("pasted");
        // The word holds accents and an emoji with a skin tone, which takes four UTF-16 units of
        // its 24, so 5000 copies make 120,000 units. Cutting or cleaning the text in the middle of
        // a pair would spoil the comparison.
        const QString word = u"Muy útil 👍🏽 y práctico"_s;
        QTest::newRow("new, one long line") << false << word.repeated(5000);
        QTest::newRow("new, many lines") << false << QString(word + u'\n').repeated(5000);
        // Without spaces there is nowhere to wrap between words, a different layout load from the
        // other rows.
        QTest::newRow("edit, no spaces") << true << QString(100000, u'x');
        // Control characters and the tab must be stored as pasted, not stripped or replaced.
        const QString controls = word + QChar(0x01) + u"\t"_s + QChar(0x1B);
        QTest::newRow("edit, control characters") << true << controls.repeated(5000);
    }

    // Very long pastes into every field, each followed at once by Ctrl+Enter, as one keyboard burst: the form
    // stores exactly what was pasted, once, and closes.
    void longPastesThenSaveAtOnce()
    {
        QFETCH(bool, editing);
        QFETCH(QString, pasted);
        QString surveyId;
        Screen *screen = nullptr;
        SurveyFields fields;
        if (editing) {
            const Survey stored = sampleSurvey(project.id, 1, 1, 1);
            h->surveys->addSurvey(stored);
            surveyId = stored.id;
            auto *edit = openEdit(stored.id);
            screen = edit;
            fields = edit->fields();
        } else {
            auto *form = openForm(project.id);
            screen = form;
            fields = form->fields();
            // The choices make the new survey valid once the answers are pasted; the two answers
            // stay blank so that the pastes alone supply them.
            fill(fields, 1, 2, 3, QString(), QString());
        }
        // Becomes null when the screen is destroyed, so the test can ask whether it still exists
        // without touching a dangling pointer.
        QPointer<Screen> open(screen);
        QApplication::clipboard()->setText(pasted);
        const QList<QWidget *> targets {fields.question1, fields.question2, fields.question3,
                                        fields.openAnswer1->editor(), fields.openAnswer2->editor()};
        // The radial groups get the same keys and must take no harm from them. In the editors
        // Ctrl+A selects what was there, so the paste replaces it and leaves exactly one copy.
        for (QWidget *target : targets) {
            target->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        }
        // The last paste and two saves in one go, before anything else is drawn.
        QTest::keyClick(fields.openAnswer2->editor(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(fields.openAnswer2->editor(), Qt::Key_Return, Qt::ControlModifier);
        // The first save may already have destroyed the screen and its editors. If it is still
        // there, a second Ctrl+Enter must not store another survey.
        if (open) {
            QTest::keyClick(fields.openAnswer2->editor(), Qt::Key_Return, Qt::ControlModifier);
        }
        // Waits because a closed screen may be deleted only after control returns to the event
        // loop.
        QTRY_VERIFY(open.isNull());

        const QList<Survey> stored = storedSurveys(project.id);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().openAnswer1, std::optional<QString>(pasted));
        QCOMPARE(stored.first().openAnswer2, std::optional<QString>(pasted + pasted));
        if (editing) {
            QCOMPARE(stored.first().id, surveyId);
        }
    }

    void failedSaveKeepsTheScreenAndValues()
    {
        auto *form = openForm(project.id);
        fill(form->fields(), 1, 1, 1, u"a"_s, u"b"_s);
        // The project leaves the file behind the holder's back, so the insert breaks its foreign key.
        DatabaseHelper::instance().database().exec("DELETE FROM projects");
        form->submitFormCreateSurvey();
        QCOMPARE(h->top<SurveyFormScreen>(), form);
        QCOMPARE(form->form().value().value(u"openAnswer1"_s).toString(), u"a"_s);
        QCOMPARE(form->fields().question3->fieldValue(), QVariant(1));
        // The holder must not list a survey whose insert failed, or it would show a row the
        // database does not have.
        QVERIFY(h->surveys->surveys().isEmpty());
        // Nothing lost without a word: the form says why it stayed.
        const QString expected = u"Error al guardar: Exception: Error al guardar la encuesta: Exception: "
                                 "Error insertando encuesta: El registro remite a un proyecto que no existe"_s;
        // Compares the full text with its nested prefixes, so rewording any part of the message
        // means changing this test too.
        QCOMPARE(h->messages, QStringList {expected});
    }

    void editKeepsIdentityAndRecomputesIsi_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<int>("newQuestion3");
        QTest::newRow("imported, changed") << u"csv"_s << 5;
        QTest::newRow("typed in, unchanged") << u"local"_s << 1;
    }

    void editKeepsIdentityAndRecomputesIsi()
    {
        QFETCH(QString, origin);
        QFETCH(int, newQuestion3);
        Survey stored = sampleSurvey(project.id, 1, 1, 1);
        stored.origin = origin;
        stored.isi = 3; // stale: the edit computes it again whatever changed
        // The microseconds are deliberate: createdAt is compared whole after the save, so a round
        // trip that keeps only milliseconds would fail.
        stored.createdAt = *DateTime::parseIso(u"2024-03-15T10:23:45.123456"_s);
        stored.openAnswer2 = u"b"_s;
        h->surveys->addSurvey(stored);

        auto *edit = openEdit(stored.id);
        QCOMPARE(edit->state(), SurveyEditScreen::State::Loaded);
        QCOMPARE(edit->title(), u"Editar Encuesta"_s);
        QVERIFY(edit->centerTitle());
        const SurveyFields &f = edit->fields();
        QCOMPARE(f.question1->label(), project.factibilityQuestion);
        QCOMPARE(f.openAnswer2->label(), project.openQuestion2);
        // The numbers must arrive as integers and the answers as strings under these keys. The
        // first answer, "a", comes from sampleSurvey(); the second was set above.
        QCOMPARE(edit->form().value(),
                 (QVariantMap {{u"question1"_s, 1}, {u"question2"_s, 1}, {u"question3"_s, 1},
                               {u"openAnswer1"_s, u"a"_s}, {u"openAnswer2"_s, u"b"_s}}));
        QCOMPARE(edit->findChild<QPushButton *>(u"saveButton"_s)->text(), u"Guardar Cambios"_s);
        QTRY_COMPARE(focused(), f.question1);
        saveShot(h->app.get(), u"survey-edit"_s);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);
        // The digit key codes are consecutive, so Key_0 + 5 is Key_5. In the "unchanged" row this
        // picks option 1 again, which makes it a save with no real change.
        QTest::keyClick(focused(), Qt::Key(Qt::Key_0 + newQuestion3));
        QTest::keyClick(focused(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);

        QVERIFY(h->top<SurveyEditScreen>() == nullptr);
        const Survey saved = DatabaseHelper::instance().getSurveyById(stored.id);
        QCOMPARE(saved.id, stored.id);
        QCOMPARE(saved.createdAt, stored.createdAt);
        QCOMPARE(saved.projectId, stored.projectId);
        QCOMPARE(saved.origin, origin);
        QCOMPARE(saved.question3, newQuestion3);
        QCOMPARE(saved.isi, calculateISI(1, 1, newQuestion3));
        // The holder's copy must equal the row just read from the database, so updating only one
        // of the two fails here.
        QCOMPARE(h->surveys->surveys().first(), saved);
    }

    void surveyWithoutOpenAnswersMustBeCompleted()
    {
        Survey imported = sampleSurvey(project.id, 3, 3, 5);
        // A survey can be stored without open answers, as absent values and not as empty strings;
        // the edit screen shows both as empty text.
        imported.openAnswer1.reset();
        imported.openAnswer2.reset();
        imported.origin = u"csv"_s;
        h->surveys->addSurvey(imported);
        auto *edit = openEdit(imported.id);
        const SurveyFields &f = edit->fields();
        QCOMPARE(f.openAnswer1->text(), QString());
        QCOMPARE(f.openAnswer2->text(), QString());
        edit->_saveChanges();
        QCOMPARE(h->top<SurveyEditScreen>(), edit);
        QCOMPARE(f.openAnswer1->errorText(), u"Este campo es obligatorio"_s);
        QCOMPARE(f.openAnswer2->errorText(), u"Este campo es obligatorio"_s);
        QCOMPARE(f.question1->errorText(), QString());
        QTRY_COMPARE(focused(), f.openAnswer1->editor());
        // The refused save must leave the row exactly as it was, with its answers still absent.
        QCOMPARE(DatabaseHelper::instance().getSurveyById(imported.id), imported);
        saveShot(h->app.get(), u"survey-edit-errors"_s);

        // Filling in one answer is not enough: the next save must still be refused until both have
        // text.
        f.openAnswer1->setFieldValue(u"uno"_s);
        edit->_saveChanges();
        QCOMPARE(h->top<SurveyEditScreen>(), edit);
        f.openAnswer2->setFieldValue(u"dos"_s);
        edit->_saveChanges();
        QVERIFY(h->top<SurveyEditScreen>() == nullptr);
        const Survey saved = DatabaseHelper::instance().getSurveyById(imported.id);
        QCOMPARE(saved.openAnswer1, std::optional<QString>(u"uno"_s));
        QCOMPARE(saved.origin, u"csv"_s);
    }

    void editOfAMissingSurveyOrProject()
    {
        auto *edit = openEdit(u"no-existe"_s);
        QCOMPARE(edit->state(), SurveyEditScreen::State::Error);
        QCOMPARE(edit->title(), u"Error"_s);
        QCOMPARE(edit->findChild<QLabel *>(u"loadErrorLabel"_s)->text(), u"Error cargando la encuesta"_s);
        QVERIFY(edit->findChild<QLabel *>(u"loadErrorLabel"_s)->isVisible());
        h->navigator()->pop();

        // A survey whose project the holder does not hold is labelled with the fallback titles.
        const Project elsewhere = sampleProject(u"Fuera de la lista"_s);
        // Inserted straight into the database, so the project satisfies the survey's foreign key
        // while the holder's list stays unaware of it.
        DatabaseHelper::instance().insertProject(elsewhere);
        const Survey s = sampleSurvey(elsewhere.id);
        h->surveys->addSurvey(s);
        const SurveyFields &f = openEdit(s.id)->fields();
        QCOMPARE((QStringList {f.question1->label(), f.question2->label(), f.question3->label(),
                               f.openAnswer1->label(), f.openAnswer2->label()}),
                 (QStringList {u"Factibilidad"_s, u"Viabilidad"_s, u"Calidad"_s, u"Aspectos valiosos"_s,
                               u"Sugerencias"_s}));
    }
};

// Supplies main() with a QApplication and runs the private slots, pairing each test with the _data
// slot of the same name. The .moc include after it is needed because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_MAIN(TestSurveyForms)
#include "tst_survey_forms.moc"
