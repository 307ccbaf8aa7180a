/*
 * Checks how group values stored with surveys reach the screens: the project's breakdown panel and
 * filter, the survey form, the detail cards and the choice of sheet columns. Every test gets a new
 * harness and one project from init(). Surveys are then written straight to DatabaseHelper, typed
 * into the form or imported from a sheet, and the results are read back from the widgets or the
 * database. The screens fill in after they are shown, so most reads of fresh content wait with the
 * QTRY macros. Data stored while a screen is open has to be announced through the surveys
 * notifier.
 */
#include "core/brand_colors.h"
#include "core/failure.h"
#include "core/group_values.h"
#include "services/google_sheets_service.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "ui/flows/column_map_flow.h"
#include "ui/projects/breakdown_panel.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/surveys/group_fields_section.h"
#include "ui/surveys/survey_detail_screen.h"
#include "ui/surveys/survey_form_screen.h"
#include "ui/surveys/survey_list_model.h"
#include "ui/surveys/radial_group.h"
#include "ui/surveys/text_field_answer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Pixels of the picture within the widget's area that have this colour.
int pixelsOf(const QImage &picture, const QWidget *widget, const QWidget *window, QRgb colour)
{
    // Clipping to the picture keeps pixel() inside its bounds when part of the widget lies
    // outside. With no overlap the rectangle is empty, neither loop runs and the count is 0.
    const QRect area = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).intersected(picture.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The mask drops the alpha byte, so only red, green and blue are compared.
            count += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    return count;
}

} // namespace

// Group data on the screens: the breakdown of the project screen, the filter by group, and the survey forms.
class TestBreakdown : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;
    Project project;

    // Pushes the project screen and polls for up to 200 turns of 10 ms, about two seconds, until
    // it has loaded. Gives null when another screen is on top or loading takes longer, so callers
    // can test the result.
    ProjectDetailScreen *open()
    {
        h->navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        auto *screen = h->top<ProjectDetailScreen>();
        for (int i = 0; i < 200 && screen != nullptr && !screen->isLoaded(); ++i) {
            QTest::qWait(10);
        }
        return screen != nullptr && screen->isLoaded() ? screen : nullptr;
    }

    // Writes `times` surveys with the same index and group values directly to the database,
    // without telling open screens. The index must be one that calculateISI() gives for some
    // answers in the loops' ranges, because the found answers are used without a further check.
    void store(const QString &sex, const QString &year, int isi, int times)
    {
        // The first answers the logical table gives this index for.
        QList<int> a;
        // Each loop tests isEmpty(), so the first match ends all three: the lowest question 1
        // wins, then the lowest question 2, then question 3.
        for (int q1 = 1; q1 <= 3 && a.isEmpty(); ++q1) {
            for (int q2 = 1; q2 <= 3 && a.isEmpty(); ++q2) {
                for (int q3 = 1; q3 <= 6 && a.isEmpty(); ++q3) {
                    if (calculateISI(q1, q2, q3) == isi) {
                        a = {q1, q2, q3};
                    }
                }
            }
        }
        for (int i = 0; i < times; ++i) {
            Survey s = sampleSurvey(project.id, a[0], a[1], a[2]);
            // A failed comparison here returns from store() only; the test is marked as failed but
            // its caller carries on.
            QCOMPARE(s.isi, isi);
            DatabaseHelper::instance().insertSurvey(s, {{u"Sexo"_s, sex}, {u"Año"_s, year}});
        }
    }

private Q_SLOTS:
    void init()
    {
        h = std::make_unique<GuiHarness>();
        // pixelsOf() counts only what falls inside the window's picture, so the pixel thresholds
        // in breakdownBySex() depend on this size.
        h->app->resize(1000, 900);
        project = sampleProject(u"Curso"_s);
        h->projects->addProject(project);
    }
    void cleanup() { h.reset(); }

    void breakdownBySex()
    {
        // Sixteen surveys: eight F (six with ISI 1, two with ISI 4) and eight M (three with ISI 2,
        // five with ISI 4). Seven of them are in the second year, two F and five M.
        store(u"F"_s, u"1ro"_s, 1, 6);
        store(u"F"_s, u"2do"_s, 4, 2);
        store(u"M"_s, u"1ro"_s, 2, 3);
        store(u"M"_s, u"2do"_s, 4, 5);
        ProjectDetailScreen *screen = open();
        QVERIFY(screen != nullptr);
        BreakdownPanel *panel = screen->breakdownPanel();
        QVERIFY(panel->isVisible());
        QComboBox *choice = panel->fieldChoice();
        // Offered once what each field holds is read.
        QTRY_COMPARE(choice->count(), 3);
        QCOMPARE(choice->currentText(), u"Ninguno"_s);
        QVERIFY(!panel->table()->isVisible());
        // Chosen as a user does, with the keyboard.
        choice->setFocus();
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(choice->currentText(), u"Sexo"_s);
        // The optional stays empty until the breakdown is worked out, so the table is read only
        // after this wait.
        QTRY_VERIFY(panel->breakdown().has_value());
        QTableWidget *table = panel->table();
        QVERIFY(table->isVisible());
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), u"F"_s);
        QCOMPARE(table->item(0, 1)->text(), u"8"_s);
        // ISI n stands in column n + 1: six of the eight F surveys have ISI 1, 75.0 %, and five of
        // the eight M surveys have ISI 4, 62.5 %.
        QCOMPARE(table->item(0, 2)->text(), u"6\n75.0 %"_s);
        QCOMPARE(table->item(1, 5)->text(), u"5\n62.5 %"_s);
        // ISG: girls (6 - 0.5 * 2) / 8, boys (0.5 * 3 - 0.5 * 5) / 8.
        QCOMPARE(table->item(0, 8)->text(), u"0.63"_s);
        // Both values are exact halves at the third decimal, 0.625 and -0.125, and are shown
        // rounded away from zero.
        QCOMPARE(table->item(1, 8)->text(), u"-0.13"_s);
        QCOMPARE(table->item(0, 10)->text(), u"Satisfactorio"_s);
        auto *welch = panel->findChild<QLabel *>(u"breakdownWelchVerdict"_s);
        QVERIFY(welch != nullptr && welch->isVisible());
        QVERIFY(welch->text().contains(u"significativa"_s));

        // The bars are drawn in the window: the satisfied green and the dissatisfied orange both show.
        QWidget *chart = panel->findChild<QWidget *>(u"breakdownChart"_s);
        QVERIFY(chart->isVisible());
        screen->findChild<QWidget *>(u"projectScroll"_s)->setFocus();
        const QImage shot = h->app->grab().toImage();
        // The colours are indexed from 0, so entry 0 belongs to ISI 1 and entry 3 to ISI 4.
        QVERIFY(pixelsOf(shot, chart, h->app.get(), BrandColors::isiCategory[0]) > 200);
        QVERIFY(pixelsOf(shot, chart, h->app.get(), BrandColors::isiCategory[3]) > 200);
        saveShot(h->app.get(), u"breakdown_sex"_s);

        // Filtered to the second year: the breakdown and the list follow.
        SurveyFilter secondYear;
        secondYear.groups = {{u"Año"_s, {u"2do"_s}}};
        screen->setFilter(secondYear);
        QTRY_COMPARE(screen->model()->rowCount(), 7);
        // The list and the panel are awaited separately, as one being up to date does not show
        // that the other is.
        QTRY_COMPARE(panel->breakdown()->total, 7);
        QCOMPARE(table->item(0, 1)->text(), u"2"_s);
        QCOMPARE(screen->findChild<QLabel *>(u"filterSummaryLabel"_s)->text(), u"Año: 2do"_s);

        // A new survey refreshes the breakdown.
        store(u"M"_s, u"2do"_s, 1, 1);
        // store() reaches only the database; this call makes the screen read again. The filter
        // still holds, so the total goes from 7 to 8 and not to 17.
        h->surveys->notifyListeners();
        QTRY_COMPARE(panel->breakdown()->total, 8);
        QTRY_COMPARE(screen->model()->rowCount(), 8);
    }

    void projectWithoutGroupsLooksAsBefore()
    {
        // One survey is stored, so the panel is hidden for want of group values and not because
        // the project is empty.
        DatabaseHelper::instance().insertSurvey(sampleSurvey(project.id));
        ProjectDetailScreen *screen = open();
        QVERIFY(!screen->breakdownPanel()->isVisible());
        QVERIFY(screen->groups() == nullptr);
        h->navigator()->pushNamed(u"/survey-form"_s, project.id);
        auto *form = h->top<SurveyFormScreen>();
        QVERIFY(!form->fields().groups->isVisible());
    }

    void typedSurveyWithGroupValues()
    {
        store(u"F"_s, u"1ro"_s, 1, 1);
        store(u"M"_s, u"2do"_s, 1, 1);
        h->navigator()->pushNamed(u"/survey-form"_s, project.id);
        auto *form = h->top<SurveyFormScreen>();
        GroupFieldsSection *section = form->fields().groups;
        QVERIFY(section->isVisible());
        // The fields keep the order in which they were stored, not the alphabetical one, and
        // fieldBox() below is indexed in this order.
        QCOMPARE(section->fields(), (QStringList {u"Sexo"_s, u"Año"_s}));
        // The values seen so far are offered once read.
        QTRY_COMPARE(section->fieldBox(0)->count(), 2);
        QCOMPARE(section->fieldBox(0)->itemText(0), u"F"_s);
        form->fields().question1->setFieldValue(1);
        form->fields().question2->setFieldValue(1);
        form->fields().question3->setFieldValue(2);
        form->fields().openAnswer1->setFieldValue(u"a"_s);
        form->fields().openAnswer2->setFieldValue(u"b"_s);
        QTest::keyClicks(section->fieldBox(0)->lineEdit(), u"M"_s);
        // This value is not among those stored, so the box must accept new text. The spaces around
        // it must be gone when it is saved.
        QTest::keyClicks(section->fieldBox(1)->lineEdit(), u"  3ro "_s);
        form->submitFormCreateSurvey();
        // The form leaves the top of the navigator once the survey is saved; reading the database
        // earlier could miss it.
        QTRY_VERIFY(h->top<SurveyFormScreen>() == nullptr);
        const QList<Survey> surveys = DatabaseHelper::instance().getSurveysByProject(project.id);
        QCOMPARE(surveys.size(), 3);
        // Picks the typed survey by its third answer. This works only while the answers store()
        // finds for ISI 1 have a different one.
        const auto typed = std::find_if(surveys.cbegin(), surveys.cend(), [](const Survey &s) { return s.question3 == 2; });
        QVERIFY(typed != surveys.cend());
        QCOMPARE(DatabaseHelper::instance().getSurveyGroups(typed->id, project.id),
                 (GroupValues {{u"Sexo"_s, u"M"_s}, {u"Año"_s, u"3ro"_s}}));

        // The detail screen shows them.
        h->navigator()->pushNamed(u"/survey-detail"_s, QVariant::fromValue(*typed));
        auto *detail = h->top<SurveyDetailScreen>();
        QTRY_VERIFY(!detail->findChildren<QWidget *>(u"groupCard"_s).isEmpty());
        QCOMPARE(detail->findChildren<QWidget *>(u"groupCard"_s).size(), 2);
        QCOMPARE(detail->findChildren<QWidget *>(u"groupCard"_s).first()->accessibleName(), u"Sexo: M"_s);
    }

    void columnsChosenInTheDialog()
    {
        // A sheet whose headings name no question cannot be read by position; its headings are kept all the same.
        const QString sheet = u"Fecha,Grupo,A,B,C,D,E\r\n05/03/2024 09:05:07,G1,Sí,No,Muy buena,x,y\r\n"_s;
        try {
            // By position question 1 is read from column 1, "Grupo", so the cell "G1" is refused
            // as an answer. The message shows it in lower case.
            GoogleSheetsService::storeSheet(sheet.toUtf8(), project.id);
            QFAIL("a sheet with a group in the first answer's place was read");
        } catch (const Failure &failure) {
            QCOMPARE(failure.message(), u"Respuesta inválida: g1"_s);
        }
        ProjectDetailScreen *screen = open();
        ColumnMapFlow::editColumns(screen->window(), h->app->context(), project.id);
        QDialog *dialog = nullptr;
        // The macro evaluates its expression again at each poll, so the assignment inside leaves
        // the dialog in the pointer as soon as it appears.
        QTRY_VERIFY((dialog = findDialog(u"columnMapDialog"_s)) != nullptr);
        auto *map = qobject_cast<ColumnMapDialog *>(dialog);
        // Starts from the positions the import used: question 1 in column B ("Grupo").
        QCOMPARE(map->answerBox(1)->currentData().toInt(), 1);
        // Question 1 given column "A" too: refused, naming it.
        map->answerBox(1)->setCurrentIndex(map->answerBox(1)->findData(2));
        // Question 2 still has column 2 from the positions, so two boxes now hold "A".
        dialog->findChild<QPushButton *>(u"saveColumnsButton"_s)->click();
        auto *error = dialog->findChild<QLabel *>(u"columnMapErrorLabel"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"La columna «A» está elegida para dos datos a la vez"_s);
        QVERIFY(dialog->isVisible());
        // Columns count from 0 with "Fecha", so questions 1 to 3 go to columns 2 to 4: "A", "B"
        // and "C". findData() turns the column number into the row of the box.
        for (int i = 1; i <= 3; ++i) {
            map->answerBox(i)->setCurrentIndex(map->answerBox(i)->findData(i + 1));
        }
        map->answerBox(4)->setCurrentIndex(map->answerBox(4)->findData(5));
        map->answerBox(5)->setCurrentIndex(map->answerBox(5)->findData(6));
        // Group boxes are numbered by sheet column: 1 is "Grupo" and 6 is "E".
        map->groupBox(1)->setChecked(true);
        // The last column was group data by position; now it is the second open answer.
        QVERIFY(map->groupBox(6)->isChecked());
        map->groupBox(6)->setChecked(false);
        dialog->findChild<QPushButton *>(u"saveColumnsButton"_s)->click();
        QVERIFY2(!error->isVisible(), qPrintable(error->text()));
        QTRY_VERIFY(findDialog(u"columnMapDialog"_s) == nullptr);
        QTRY_VERIFY(h->messages.contains(u"Columnas guardadas: se usarán en las próximas importaciones"_s));

        // The next import reads by the choice.
        GoogleSheetsService::storeSheet(
            (sheet + u"06/03/2024 09:05:07,G2,No,No,No es tan buena,p,q\r\n"_s).toUtf8(), project.id);
        // The refused import left nothing behind, so just the two rows of this sheet are expected.
        QList<Survey> surveys = DatabaseHelper::instance().getSurveysByProject(project.id);
        // Sorted by date so that index 0 is the G1 row and index 1 the G2 row, whatever order the
        // database returns.
        std::sort(surveys.begin(), surveys.end(), [](const Survey &a, const Survey &b) { return a.createdAt < b.createdAt; });
        QCOMPARE(surveys.size(), 2);
        // "No" in column "B" is stored as 3, and "No es tan buena" in column "C" as 2.
        QCOMPARE(surveys[0].question2, 3);
        QCOMPARE(surveys[1].question3, 2);
        QCOMPARE(surveys[1].openAnswer2, u"q"_s);
        // Only "Grupo" is left as group data; a value for "E" here would mean that its unticked
        // box was ignored.
        QCOMPARE(DatabaseHelper::instance().getSurveyGroups(surveys[1].id, project.id),
                 (GroupValues {{u"Grupo"_s, u"G2"_s}}));
    }
};

QTEST_MAIN(TestBreakdown)
#include "tst_breakdown.moc"
