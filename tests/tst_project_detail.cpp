/*
 * Drives the project screen inside a real application window and checks it both through its
 * widgets and through the pixels it draws. A test starts from a fresh harness with one project,
 * stores its surveys straight in the database, then calls open(), which pushes the screen and
 * waits for its first read. After that, clicks, keys or the harness's shared survey object act on
 * the screen, and polling checks wait for the result. Surveys made here also record a readable
 * name in a shared map, so the order of the list can be compared as letters instead of ids.
 * Picture checks grab the window first and then count pixels inside one widget's area, so they
 * depend on layout having settled. Slots ending in _data supply the rows for the slot of the same
 * name.
 */
#include "core/isi_distribution.h"
#include "services/backups.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "support/sheet_server.h"
#include "ui/projects/home_screen.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/surveys/show_filter_dialog.h"
#include "ui/surveys/survey_delegate.h"
#include "ui/surveys/survey_detail_screen.h"
#include "ui/surveys/survey_form_screen.h"
#include "ui/surveys/survey_list_model.h"
#include "ui/theme/theme.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/export_dialog.h"
#include "ui/widgets/isi_distribution_widget.h"
#include "ui/widgets/message_bar.h"

#include <SQLiteCpp/Database.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Readable names of the surveys made here, by id (the list itself keeps only ids).
QHash<QString, QString> g_names;

// A survey of the project created at a given local time, with a readable name kept in its open answer.
Survey surveyAt(const QString &projectId, const QString &name, QDate day, QTime time, int isi,
                const QString &origin = u"local"_s)
{
    // The sample supplies the id and the remaining fields; the ones the tests depend on are
    // overwritten below.
    Survey s = sampleSurvey(projectId);
    // The time part is in microseconds: 12:00 is 43 200 000 ms, so 43 200 000 000. That no longer
    // fits an int, hence the widening to qint64 before the multiplication.
    s.createdAt = DateTime(day, qint64(time.msecsSinceStartOfDay()) * 1000);
    s.isi = isi;
    s.openAnswer2 = name;
    s.origin = origin;
    // Entries stay for the whole run, as nothing clears the map between tests. That does no harm
    // while ids differ, and a repeated id simply takes the latest name.
    g_names.insert(s.id, name);
    return s;
}

// Turns the rows of the model, in the order shown, into the names given to surveyAt(). A row whose
// id was not made here comes out as "?", so a stray survey fails the comparison visibly instead of
// being skipped.
QStringList listedNames(const SurveyListModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        names << g_names.value(model->idAt(row), u"?"_s);
    }
    return names;
}

// Pixels inside the widget's area of the window picture that are within tolerance of the colour.
int pixelsNear(const QImage &window, const QWidget *widget, const QColor &colour, int tolerance = 2)
{
    // The picture must be of the widget's own window at one pixel per logical unit, because widget
    // coordinates index it directly. The widget itself need not be shown: a hidden child with a
    // geometry is enough to mark out an area.
    const QRect area(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the area, so the loops
    // include them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = window.pixelColor(x, y);
            // The tolerance applies to red, green and blue separately. With the default of 2, a
            // channel expected at 230 accepts 228 to 232, which absorbs the rounding of blended
            // colours.
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                    && std::abs(c.blue() - colour.blue()) <= tolerance
                ? 1
                : 0;
        }
    }
    return n;
}

// What a colour at 10 % looks like on the white window.
QColor onWhite(const QColor &colour, double alpha = 0.10)
{
    // Blends one channel over white: at alpha 0.10 a channel of 33 gives 255 * 0.9 + 33 * 0.1 =
    // 232.8, rounded to 233. A channel of 255 stays 255.
    const auto mix = [alpha](int c) { return int(std::lround(255 * (1 - alpha) + c * alpha)); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// Esc as a user presses it: on the dialog that has become the active window.
bool pressEscape(QDialog *dialog)
{
    // The offscreen platform activates windows only when asked, and at once.
    QApplication::setActiveWindow(dialog);
    // Failure goes back as a result because QVERIFY returns from the function it stands in,
    // without a value, so it cannot be used in a helper returning bool. The caller wraps the call
    // in QVERIFY instead.
    if (QApplication::activeWindow() != dialog) {
        return false;
    }
    // The key has to reach a widget of this dialog. If the focus is nowhere or still in another
    // window, one of the dialog's buttons takes it first; this needs a dialog with at least one
    // button.
    if (QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != dialog) {
        dialog->findChild<QPushButton *>()->setFocus();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    return true;
}

// The first and last row of the widget's area, in a picture of the window, holding ink (anything clearly darker
// than the white background), or -1 when there is none.
std::pair<int, int> inkRows(const QImage &picture, const QWidget *widget, const QWidget *window)
{
    // The area is mapped into the window passed in, which must be the one the picture was taken
    // of.
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    int first = -1;
    int last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // One dark pixel is enough to mark a row, so the scan leaves the row at the first hit.
            // Ink on rows 12 to 20 gives {12, 20}, even if some rows between them are blank.
            if (qGray(picture.pixel(x, y)) < 200) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// Lists the menu as (data, text) pairs in display order. A separator has no data of its own to
// compare, so it gets "-" as its key.
QList<QPair<QString, QString>> menuEntries(QMenu *menu)
{
    QList<QPair<QString, QString>> entries;
    for (QAction *a : menu->actions()) {
        entries.append({a->isSeparator() ? u"-"_s : a->data().toString(), a->text()});
    }
    return entries;
}

} // namespace

// The project screen: panels and chart, the list with its sort and filter, the menu, deletion, keyboard.
class TestProjectDetail : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;
    // Set anew by init() before each test. open() passes whatever this holds at that moment, so a
    // test that needs another project replaces it, and adds it to the projects, before calling
    // open().
    Project project;

    // Pushes the screen for the current project and lets events run until its first read is done,
    // for about one second at most (100 waits of 10 ms). Returns nullptr when another screen is on
    // top or the read did not finish, so a pointer that comes back is a loaded screen whose labels
    // can be compared at once.
    ProjectDetailScreen *open()
    {
        h->navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        auto *screen = h->top<ProjectDetailScreen>();
        // The first read runs once the screen is up.
        for (int i = 0; i < 100 && screen != nullptr && !screen->isLoaded(); ++i) {
            QTest::qWait(10);
        }
        return screen != nullptr && screen->isLoaded() ? screen : nullptr;
    }

    // The menu of the screen's header.
    QMenu *projectMenu() { return h->app->findChild<QToolButton *>(u"projectMenuButton"_s)->menu(); }

    // Writes straight to the database, past the harness's survey object. It is used before open(),
    // so the surveys arrive with the first read; tests that change surveys while the screen is up
    // go through h->surveys instead.
    void store(const QList<Survey> &surveys)
    {
        for (const Survey &s : surveys) {
            DatabaseHelper::instance().insertSurvey(s);
        }
    }

    // Draws the main window and its child widgets into an image. Dialogs are windows of their own
    // and do not appear in it, so a test that needs one grabs it separately.
    QImage grabWindow()
    {
        // Pending layouts and repaints run first; without this the picture could show the state
        // before the last change.
        QApplication::processEvents();
        return h->app->grab().toImage();
    }

    // Five surveys around 10 March 2024; A lies exactly on that day's midnight.
    void storeMarch()
    {
        // The times sit at the edges the filter has to decide: A on the first instant of its day,
        // D on the last millisecond of its day. B and D share ISI 2 to give the sort a tie, and C
        // and E carry the imported origin. Newest first, the order is D, C, B, A, E.
        store({surveyAt(project.id, u"A"_s, {2024, 3, 10}, {0, 0}, 1),
               surveyAt(project.id, u"B"_s, {2024, 3, 10}, {12, 0}, 2),
               surveyAt(project.id, u"C"_s, {2024, 3, 11}, {9, 0}, 5, u"csv"_s),
               surveyAt(project.id, u"D"_s, {2024, 3, 12}, QTime(23, 59, 59, 999), 2),
               surveyAt(project.id, u"E"_s, {2024, 3, 9}, {18, 0}, 6, u"csv"_s)});
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a row never
    // sees the surveys of the one before it.
    void init()
    {
        h = std::make_unique<GuiHarness>();
        // A fixed size makes the pixel counts and scroll positions repeatable. Tests about narrow
        // windows resize again themselves.
        h->app->resize(1000, 900);
        project = sampleProject(u"Curso de Métodos"_s);
        h->projects->addProject(project);
    }
    // Destroys the old window and its screens before init() builds the next harness. Left to the
    // assignment in init(), the new harness would be constructed while the old one was still
    // alive.
    void cleanup() { h.reset(); }

    // With nothing stored, the panels and the chart must be hidden, not shown with zeros, and the
    // empty text and the button for a new survey take their place. isVisible() is false for a
    // widget whose parent is hidden too, so the positive checks also prove that the window is
    // really shown.
    void projectWithoutSurveys()
    {
        ProjectDetailScreen *screen = open();
        QVERIFY(screen != nullptr);
        QCOMPARE(screen->title(), project.name);
        QCOMPARE(screen->subtitle(), project.id.toUpper());
        QVERIFY(!screen->findChild<QFrame *>(u"isgPanel"_s)->isVisible());
        QVERIFY(!screen->findChild<QFrame *>(u"countPanel"_s)->isVisible());
        QVERIFY(!screen->findChild<QFrame *>(u"contradictoryPanel"_s)->isVisible());
        QVERIFY(!screen->findChild<IsiDistributionWidget *>()->isVisible());
        QVERIFY(screen->findChild<QLabel *>(u"emptyLabel"_s)->isVisible());
        QCOMPARE(screen->findChild<QLabel *>(u"emptyLabel"_s)->text(), u"No hay encuestas registradas"_s);
        auto *button = screen->findChild<QPushButton *>(u"newSurveyButton"_s);
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), u"Nueva Encuesta"_s);
        // Nothing of a panel's blue band is drawn anywhere.
        const QImage shot = grabWindow();
        // A count of exactly zero: even a band left visible by mistake without its text would be
        // found here.
        QCOMPARE(pixelsNear(shot, screen, onWhite(Theme::standardBlue), 1), 0);
        saveShot(h->app.get(), u"project_empty"_s);
    }

    // Rows give the ISI values to store and the texts expected for them. The weights that appear
    // here are 1 for ISI 1, -0.5 for ISI 4, -1 for ISI 5 and 0 for ISI 6, the contradictory class.
    // ISI 6 still counts in N: {1, 6} averages (1 + 0) / 2 = 0.50.
    void panels_data()
    {
        QTest::addColumn<QList<int>>("isis");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("contradictory");
        QTest::addColumn<QColor>("colour");
        // Interval by hand: mean of the weights +- 1.96 s / sqrt(N), clipped to [-1, 1].
        QTest::newRow("1 and 6") << QList<int> {1, 6} << u"0.50 - Satisfactorio"_s
                                 << u"IC 95 %: -0.48 a 1.00 (n = 2)"_s << 1 << Theme::success;
        QTest::newRow("all contradictory") << QList<int> {6, 6, 6} << u"0.00 - Neutral"_s
                                           << u"IC 95 %: 0.00 a 0.00 (n = 3)"_s << 3 << Theme::secondary;
        QTest::newRow("5, 5, 1") << QList<int> {5, 5, 1} << u"-0.33 - Neutral"_s << u"IC 95 %: -1.00 a 0.97 (n = 3)"_s
                                 << 0 << Theme::secondary;
        // A single survey has no spread to compute an interval from, so the expected text is
        // empty, which panels() reads as "the label is hidden".
        QTest::newRow("one survey") << QList<int> {4} << u"-0.50 - Insatisfactorio"_s << QString() << 0
                                    << Theme::error;
    }

    // Stores one survey per ISI value, on successive days, and compares the three panels and the
    // chart with the row. The figures are checked as text first and then as drawn, because a right
    // label says nothing about the band's colour.
    void panels()
    {
        QFETCH(QList<int>, isis);
        QFETCH(QString, value);
        QFETCH(QString, interval);
        QFETCH(int, contradictory);
        QFETCH(QColor, colour);
        QList<Survey> surveys;
        for (int i = 0; i < isis.size(); ++i) {
            surveys << surveyAt(project.id, QString::number(i), {2024, 1, 1 + i}, {10, 0}, isis[i]);
        }
        store(surveys);
        ProjectDetailScreen *screen = open();
        QCOMPARE(screen->findChild<QLabel *>(u"isgValueLabel"_s)->text(), value);
        auto *intervalLabel = screen->findChild<QLabel *>(u"isgIntervalLabel"_s);
        // An empty expectation means a hidden label, so the text is compared only when there is
        // one.
        QCOMPARE(intervalLabel->isVisible(), !interval.isEmpty());
        if (!interval.isEmpty()) {
            QCOMPARE(intervalLabel->text(), interval);
        }
        QCOMPARE(screen->findChild<QLabel *>(u"totalCountLabel"_s)->text(), QString::number(isis.size()));
        auto *contradictoryPanel = screen->findChild<QFrame *>(u"contradictoryPanel"_s);
        QCOMPARE(contradictoryPanel->isVisible(), contradictory > 0);
        if (contradictory > 0) {
            QCOMPARE(screen->findChild<QLabel *>(u"contradictoryCountLabel"_s)->text(), QString::number(contradictory));
        }
        // The chart counts every survey.
        auto *chart = screen->findChild<IsiDistributionWidget *>();
        QVERIFY(chart->isVisible());
        // The contradictory surveys are part of the total as well as counted apart: {6, 6, 6}
        // gives a total of 3 and 3 contradictory.
        QCOMPARE(chart->distribution().total, qint64(isis.size()));
        QCOMPARE(chart->distribution().contradictory(), qint64(contradictory));

        // The bands as drawn: the class colour at 10 %, the counts on light blue (and light red).
        const QImage shot = grabWindow();
        // Asking for more than 1000 pixels demands a filled band; a few blended pixels at the edge
        // of a letter could match the tint by chance.
        QVERIFY(pixelsNear(shot, screen->findChild<QFrame *>(u"isgPanel"_s), onWhite(colour)) > 1000);
        QVERIFY(pixelsNear(shot, screen->findChild<QFrame *>(u"countPanel"_s), onWhite(Theme::standardBlue)) > 1000);
        if (contradictory > 0) {
            QVERIFY(pixelsNear(shot, contradictoryPanel, onWhite(Theme::standardRed)) > 1000);
            // The contradictory bar in its own red.
            QVERIFY(pixelsNear(shot, chart, Theme::error) > 20);
        }
        // The row's name becomes part of the picture's name, with underscores for spaces: "1 and
        // 6" gives project_panels_1_and_6.
        saveShot(h->app.get(), u"project_panels_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    }

    // Both date limits compare with the midnight that starts the chosen day, and both leave that
    // instant out. So from 10/03 A, at 00:00 exactly, is dropped and B stays, while up to 12/03
    // the whole of that day is dropped, D included.
    void filter_data()
    {
        QTest::addColumn<QList<int>>("isis");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("summary");
        // A default QDate is invalid; filter() takes it to mean that this limit is not set.
        const QDate none;
        // Listed newest first (the start order).
        QTest::newRow("desde takes its own day but not midnight")
            << QList<int> {} << QDate(2024, 3, 10) << none << QStringList {u"D"_s, u"C"_s, u"B"_s}
            << u"Desde: 10/03"_s;
        QTest::newRow("hasta leaves out its own day")
            << QList<int> {} << none << QDate(2024, 3, 11) << QStringList {u"B"_s, u"A"_s, u"E"_s}
            << u"Hasta: 11/03"_s;
        QTest::newRow("both") << QList<int> {} << QDate(2024, 3, 10) << QDate(2024, 3, 12)
                              << QStringList {u"C"_s, u"B"_s} << u"Fechas: 10/03 - 12/03"_s;
        // The same day at both ends leaves nothing: a survey would have to be after and before the
        // same midnight. C, on 11/03 at 09:00, passes the first limit and fails the second.
        // Reversed days end the same way, with no swap and no error.
        QTest::newRow("same day") << QList<int> {} << QDate(2024, 3, 11) << QDate(2024, 3, 11) << QStringList {}
                                  << u"Fechas: 11/03 - 11/03"_s;
        QTest::newRow("reversed days") << QList<int> {} << QDate(2024, 3, 12) << QDate(2024, 3, 10) << QStringList {}
                                       << u"Fechas: 12/03 - 10/03"_s;
        // The numbers in the summary keep the order in which they were chosen, here 5 before 2,
        // while the list itself stays sorted by date.
        QTest::newRow("isi in selection order") << QList<int> {5, 2} << none << none
                                                << QStringList {u"D"_s, u"C"_s, u"B"_s} << u"ISI: 5, 2"_s;
        QTest::newRow("isi and desde") << QList<int> {2} << QDate(2024, 3, 11) << none << QStringList {u"D"_s}
                                       << u"ISI: 2 | Desde: 11/03"_s;
        QTest::newRow("isi and both") << QList<int> {6, 1} << QDate(2024, 3, 9) << QDate(2024, 3, 13)
                                      << QStringList {u"A"_s, u"E"_s} << u"ISI: 6, 1 | Fechas: 09/03 - 13/03"_s;
    }

    // Sets the filter directly on the screen, without the dialog, and checks the list, the summary
    // chip and the icon. The list is compared right after setFilter() with no waiting, so the call
    // has to refresh the model before it returns.
    void filter()
    {
        QFETCH(QList<int>, isis);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, listed);
        QFETCH(QString, summary);
        storeMarch();
        ProjectDetailScreen *screen = open();
        SurveyFilter f;
        f.selectedIsis = isis;
        // The dates of the filter are optional values. An invalid date must leave them unset,
        // since a set but invalid date would count as a limit.
        if (start.isValid()) {
            f.startDate = start;
        }
        if (end.isValid()) {
            f.endDate = end;
        }
        screen->setFilter(f);
        QCOMPARE(listedNames(screen->model()), listed);
        auto *chip = screen->findChild<QFrame *>(u"filterChip"_s);
        QVERIFY(chip->isVisible());
        QCOMPARE(screen->findChild<QLabel *>(u"filterSummaryLabel"_s)->text(), summary);
        // An empty result is an empty list, never the no-surveys text; the totals stay those of all surveys.
        QVERIFY(!screen->findChild<QLabel *>(u"emptyLabel"_s)->isVisible());
        QCOMPARE(screen->findChild<QLabel *>(u"totalCountLabel"_s)->text(), u"5"_s);
        // The filter icon is blue only for an ISI selection.
        const QImage shot = grabWindow();
        const int blue = pixelsNear(shot, h->app->findChild<QToolButton *>(u"filterButton"_s), Theme::primary);
        // A row with dates alone expects no blue at all, although its chip is visible.
        QCOMPARE(blue > 0, !isis.isEmpty());
    }

    // Goes through the dialog as a user does: select and apply, leave it in three ways without
    // applying, pick a date, and clear everything. The steps build on each other, because the
    // selection 5, 2 applied first is what the later parts expect to find.
    void filterDialog()
    {
        storeMarch();
        ProjectDetailScreen *screen = open();
        auto *filterButton = h->app->findChild<QToolButton *>(u"filterButton"_s);
        QTest::mouseClick(filterButton, Qt::LeftButton);
        QDialog *dialog = nullptr;
        // The assignment stands inside the macro so that the search is repeated until the dialog
        // appears; findDialog() gives nullptr until then.
        QTRY_VERIFY((dialog = findDialog(u"filterDialog"_s)) != nullptr);
        QCOMPARE(dialog->width(), 340);
        // Tab goes through the dialog in reading order: the chips, the dates, then the buttons.
        QStringList tabOrder;
        QWidget *first = dialog->findChild<QPushButton *>(u"isiChip1"_s);
        QWidget *w = first;
        // The focus chain is a ring that also holds hidden widgets and ones Tab skips, so these
        // are filtered out. The walk ends back at the first chip, and the limit of 20 names stops
        // it early if the dialog holds far more than expected.
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog) && dialog->isAncestorOf(w)) {
                tabOrder.append(w->objectName());
            }
            w = w->nextInFocusChain();
        } while (w != first && tabOrder.size() < 20);
        QCOMPARE(tabOrder, (QStringList {u"isiChip1"_s, u"isiChip2"_s, u"isiChip3"_s, u"isiChip4"_s, u"isiChip5"_s,
                                         u"isiChip6"_s, u"startDateButton"_s, u"endDateButton"_s, u"cancelButton"_s,
                                         u"applyButton"_s}));
        // Chips 5 then 2: the summary keeps that order.
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"isiChip5"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"isiChip2"_s), Qt::LeftButton);
        QVERIFY(dialog->findChild<QPushButton *>(u"isiChip5"_s)->isChecked());
        saveShot(dialog, u"filter_dialog_chips"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"applyButton"_s), Qt::LeftButton);
        // Proves that the selection is stored in click order: sorted by value it would be {2, 5}.
        QTRY_COMPARE(screen->filter().selectedIsis, (QList<int> {5, 2}));
        QCOMPARE(screen->findChild<QLabel *>(u"filterSummaryLabel"_s)->text(), u"ISI: 5, 2"_s);

        // Cancelar, Esc or a click outside the dialog keep the filter even after chips were toggled.
        for (const QString &way : {u"cancel"_s, u"escape"_s, u"outside"_s}) {
            // Remembered before the dialog opens, to compare with once it has closed.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused != nullptr);
            QTest::mouseClick(filterButton, Qt::LeftButton);
            QTRY_VERIFY((dialog = findDialog(u"filterDialog"_s)) != nullptr);
            // The dialog opens with the filter in force, so chip 2 must be checked. In the second
            // and third round this also shows that the toggles of the round before were dropped.
            QVERIFY(dialog->findChild<QPushButton *>(u"isiChip2"_s)->isChecked());
            // Unchecks 2 and checks 1. If the edits leaked out without "apply", the filter would
            // read {5, 1} below instead of {5, 2}.
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"isiChip2"_s), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"isiChip1"_s), Qt::LeftButton);
            if (way == u"cancel"_s) {
                QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
            } else if (way == u"escape"_s) {
                QVERIFY(pressEscape(dialog));
            } else {
                // On the floating button, through the window as a user's click comes: the click closes the dialog,
                // starts nothing, and leaves the keyboard where it was.
                auto *newSurvey = screen->findChild<QPushButton *>(u"newSurveyButton"_s);
                QTest::mouseClick(h->app->windowHandle(), Qt::LeftButton, {},
                                  newSurvey->mapTo(h->app.get(), newSurvey->rect().center()));
                QTRY_VERIFY(findDialog(u"filterDialog"_s) == nullptr);
                QCOMPARE(QApplication::focusWidget(), focused);
            }
            QTRY_VERIFY(findDialog(u"filterDialog"_s) == nullptr);
            // Leaves time for a stray click or a queued action to take effect; without the pause,
            // a form opened by mistake could appear just after the check.
            QTest::qWait(20);
            QCOMPARE(h->top<ProjectDetailScreen>(), screen);
            QCOMPARE(screen->filter().selectedIsis, (QList<int> {5, 2}));
        }

        // "Desde": the calendar opens on today within 2020..2100; a chosen day shows on the button.
        QTest::mouseClick(filterButton, Qt::LeftButton);
        QTRY_VERIFY((dialog = findDialog(u"filterDialog"_s)) != nullptr);
        auto *startButton = dialog->findChild<QPushButton *>(u"startDateButton"_s);
        QCOMPARE(startButton->text(), u"Desde"_s);
        QTest::mouseClick(startButton, Qt::LeftButton);
        QDialog *picker = nullptr;
        QTRY_VERIFY((picker = findDialog(u"datePickerDialog"_s)) != nullptr);
        auto *calendar = picker->findChild<QCalendarWidget *>();
        QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        // Spanish names, weeks from Monday: the first column reads "lun" and 11 March 2024, a Monday, stands in it.
        calendar->setSelectedDate({2024, 3, 11});
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // This is the object name Qt gives the calendar's inner table, not part of its documented
        // interface, so the result is checked before use.
        auto *days = calendar->findChild<QAbstractItemView *>(u"qt_calendar_calendarview"_s);
        QVERIFY(days);
        // Row 0 of the calendar's model holds the day names and the dates start below it.
        QCOMPARE(days->model()->data(days->model()->index(0, 0)).toString(), u"lun"_s);
        QCOMPARE(days->currentIndex().column(), 0);
        QCOMPARE(calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s)->text(), u"marzo"_s);
        saveShot(picker, u"date_picker_spanish"_s);
        calendar->setSelectedDate(QDate::currentDate());
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
        calendar->setSelectedDate({2024, 3, 11});
        QTest::mouseClick(picker->findChild<QPushButton *>(u"pickerOkButton"_s), Qt::LeftButton);
        QTRY_COMPARE(startButton->text(), u"11/03/2024"_s);
        // Reopened, the picker starts on the set day; closing it without a choice changes nothing.
        QTest::mouseClick(startButton, Qt::LeftButton);
        QTRY_VERIFY((picker = findDialog(u"datePickerDialog"_s)) != nullptr);
        QCOMPARE(picker->findChild<QCalendarWidget *>()->selectedDate(), QDate(2024, 3, 11));
        // Moves the selection before cancelling; if it were taken over, the button would read
        // 01/03/2024.
        picker->findChild<QCalendarWidget *>()->setSelectedDate({2024, 3, 1});
        QTest::mouseClick(picker->findChild<QPushButton *>(u"pickerCancelButton"_s), Qt::LeftButton);
        QTRY_VERIFY(findDialog(u"datePickerDialog"_s) == nullptr);
        QCOMPARE(startButton->text(), u"11/03/2024"_s);
        // Nor does a click outside the picker (here on the filter dialog, which stays open).
        QTest::mouseClick(startButton, Qt::LeftButton);
        QTRY_VERIFY((picker = findDialog(u"datePickerDialog"_s)) != nullptr);
        // Again a different day is selected first, so that a picker which applied its date on
        // closing would be noticed.
        picker->findChild<QCalendarWidget *>()->setSelectedDate({2024, 3, 1});
        auto *endButton = dialog->findChild<QPushButton *>(u"endDateButton"_s);
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, endButton->mapTo(dialog, endButton->rect().center()));
        QTRY_VERIFY(findDialog(u"datePickerDialog"_s) == nullptr);
        QTest::qWait(20);
        QVERIFY(findDialog(u"datePickerDialog"_s) == nullptr); // the click opened no picker for "Hasta"
        QCOMPARE(findDialog(u"filterDialog"_s), dialog);
        QCOMPARE(QApplication::focusWidget(), startButton);
        QCOMPARE(startButton->text(), u"11/03/2024"_s);
        QCOMPARE(endButton->text(), u"Hasta"_s);
        saveShot(dialog, u"filter_dialog_dates"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"applyButton"_s), Qt::LeftButton);
        QTRY_COMPARE(screen->filter().startDate, std::optional<QDate>(QDate(2024, 3, 11)));
        // The date limit joins the ISI selection that was already applied. Of the surveys with ISI
        // 5 or 2, B is from 10/03 and falls out, leaving D and C.
        QCOMPARE(listedNames(screen->model()), (QStringList {u"D"_s, u"C"_s}));
        QCOMPARE(screen->findChild<QLabel *>(u"filterSummaryLabel"_s)->text(), u"ISI: 5, 2 | Desde: 11/03"_s);

        // The chip's remove control clears the ISI selection and the dates at once.
        QTest::mouseClick(screen->findChild<QToolButton *>(u"removeFilterButton"_s), Qt::LeftButton);
        QVERIFY(!screen->filter().isActive());
        QVERIFY(!screen->findChild<QFrame *>(u"filterChip"_s)->isVisible());
        QCOMPARE(screen->model()->rowCount(), 5);
    }

    // The expected order for each sort option. B and D both have ISI 2, so the two places they can
    // take accept either name, written "B|D".
    void sort_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("dateAsc") << int(SortOption::dateAsc) << QStringList {u"E"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s};
        QTest::newRow("dateDesc") << int(SortOption::dateDesc) << QStringList {u"D"_s, u"C"_s, u"B"_s, u"A"_s, u"E"_s};
        QTest::newRow("isiAsc") << int(SortOption::isiAsc) << QStringList {u"A"_s, u"B|D"_s, u"B|D"_s, u"C"_s, u"E"_s};
        QTest::newRow("isiDesc") << int(SortOption::isiDesc) << QStringList {u"E"_s, u"C"_s, u"B|D"_s, u"B|D"_s, u"A"_s};
    }

    // Checks that the newest come first to begin with, then picks an order from the menu and
    // compares the rows.
    void sort()
    {
        QFETCH(int, option);
        QFETCH(QStringList, order);
        storeMarch();
        ProjectDetailScreen *screen = open();
        QCOMPARE(screen->sortOption(), SortOption::dateDesc);
        // Chosen through the sort menu, whose entries are the four orders.
        QMenu *menu = h->app->findChild<QToolButton *>(u"sortButton"_s)->menu();
        QCOMPARE(menuEntries(menu).size(), 4);
        // The option's number is used as a position in the menu and must also be the action's
        // data, so the menu has to list the orders in the sequence of SortOption's values.
        QAction *action = menu->actions().at(option);
        QCOMPARE(action->data().toInt(), option);
        action->trigger();
        const QStringList names = listedNames(screen->model());
        QCOMPARE(names.size(), order.size());
        for (int i = 0; i < names.size(); ++i) {
            // Equal keys ("B|D") may come in either order.
            QVERIFY2(order[i].split(u'|').contains(names[i]), qPrintable(names.join(u',')));
        }
    }

    // Pins down the project menu entry by entry, then the legend's texts, alignment and ways of
    // closing, and last the export dialogs opened from the menu. All of it runs on a project
    // without surveys, so the entries must be enabled even then.
    void menuAndLegend()
    {
        ProjectDetailScreen *screen = open();
        QMenu *menu = h->app->findChild<QToolButton *>(u"projectMenuButton"_s)->menu();
        const QList<QPair<QString, QString>> expected {
            {u"csv"_s, u"Exportar a CSV"_s},
            {u"pdf"_s, u"Exportar a PDF"_s},
            {u"xlsx"_s, u"Exportar a Excel"_s},
            {u"sav"_s, u"Exportar a SPSS (.sav)"_s},
            {u"docx"_s, u"Exportar a Word"_s},
            {u"open_answers"_s, u"Respuestas abiertas"_s},
            {u"questionnaire"_s, u"Imprimir Cuestionario"_s},
            {u"update_csv"_s, u"Sincronizar con Google Form"_s},
            {u"import_file"_s, u"Importar desde archivo"_s},
            {u"add_csv_url"_s, u"Añadir URL de CSV - Google Form"_s},
            {u"columns"_s, u"Columnas de la hoja"_s},
            {u"info"_s, u"Información"_s},
            {u"compare"_s, u"Comparar con…"_s},
            {u"-"_s, u"-"_s},
            {u"delete"_s, u"Borrar Proyecto"_s},
        };
        // Comparing the sizes first keeps the indexing below within both lists.
        QCOMPARE(menuEntries(menu).size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(menuEntries(menu)[i].first, expected[i].first);
            if (expected[i].first != u"-"_s) {
                QCOMPARE(menuEntries(menu)[i].second, expected[i].second);
                QVERIFY(menu->actions()[i]->isEnabled());
            }
        }
        QStringList names;
        for (QAction *a : menu->actions()) {
            names << a->objectName();
        }
        // The names are what chooseMenuEntry() looks entries up by in these tests; the empty one
        // in the list belongs to the separator.
        QCOMPARE(names, (QStringList {u"csvAction"_s, u"pdfAction"_s, u"exportXlsxAction"_s, u"exportSavAction"_s,
                                      u"exportWordAction"_s, u"openAnswersAction"_s, u"printQuestionnaireAction"_s,
                                      u"updateCsvAction"_s, u"importFileAction"_s, u"addCsvUrlAction"_s,
                                      u"sheetColumnsAction"_s, u"infoAction"_s, u"compareAction"_s, QString(),
                                      u"deleteAction"_s}));
        // The header buttons show an icon, so the tooltip must exist and be repeated as the
        // accessible name, which is what a screen reader announces.
        for (const char *name : {"sortButton", "filterButton", "projectMenuButton"}) {
            auto *button = h->app->findChild<QToolButton *>(QString::fromLatin1(name));
            QVERIFY(!button->toolTip().isEmpty());
            QCOMPARE(button->accessibleName(), button->toolTip());
        }

        QVERIFY(chooseMenuEntry(projectMenu(), u"infoAction"_s));
        QDialog *legend = nullptr;
        QTRY_VERIFY((legend = findDialog(u"infoDialog"_s)) != nullptr);
        QStringList texts;
        for (QLabel *label : legend->findChildren<QLabel *>(u"infoLineText"_s)) {
            texts << label->text();
        }
        QCOMPARE(texts.size(), 6);
        QCOMPARE(texts.first(), u"Ordenar: Cambia el orden de las encuestas por fecha o ISI."_s);
        QCOMPARE(texts.last(), u"ISG: Índice de Satisfacción Grupal. Promedio de ISI de todas las encuestas."_s);
        saveShot(legend, u"legend"_s);
        // Each icon sits level with the first line of its text: the icon's middle is the middle of that line's
        // capitals.
        // Also when the legend is taller than its lines need.
        legend->resize(460, 800);
        QApplication::processEvents();
        const QImage drawn = legend->grab().toImage();
        const QList<QLabel *> icons = legend->findChildren<QLabel *>(u"infoLineIcon"_s);
        const QList<QLabel *> lines = legend->findChildren<QLabel *>(u"infoLineText"_s);
        QCOMPARE(icons.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const auto [iconTop, iconBottom] = inkRows(drawn, icons[i], legend);
            // Just the first inked row matters for the text: some entries may wrap, so the last
            // row could belong to a later line.
            const int textTop = inkRows(drawn, lines[i], legend).first;
            QVERIFY(iconTop >= 0 && textTop >= 0);
            // The icon's middle falls within the first line (whose ink starts at its capitals), not above it nor
            // on the next line. (Glyphs sit differently in their boxes: no closer measure holds for all six.)
            const int middle = (iconTop + iconBottom) / 2;
            // With text ink starting at row 100 and an ascent of 15, a middle from 100 to 115
            // passes.
            QVERIFY2(middle >= textTop && middle <= textTop + lines[i]->fontMetrics().ascent(),
                     qPrintable(u"%1: icon %2-%3, text from %4"_s.arg(i).arg(iconTop).arg(iconBottom).arg(textTop)));
        }
        // The row icons' colours appear in the legend as drawn.
        const QImage shot = legend->grab().toImage();
        // The tolerance is wider here because an icon is small and much of it is smoothed edge,
        // blended with the background.
        QVERIFY(pixelsNear(shot, legend, SurveyDelegate::kLocalColour, 10) > 10);
        QVERIFY(pixelsNear(shot, legend, SurveyDelegate::kImportedColour, 10) > 10);
        QTest::mouseClick(legend->findChild<QPushButton *>(u"closeButton"_s), Qt::LeftButton);
        QTRY_VERIFY(findDialog(u"infoDialog"_s) == nullptr);
        // A click outside the legend (through the window, as a user's click comes) closes it too, reaches nothing
        // below, and leaves the keyboard where it was.
        auto *menuButton = h->app->findChild<QToolButton *>(u"projectMenuButton"_s);
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
        // Gives the focus a known place before the legend opens, so that its return can be
        // compared afterwards.
        menuButton->setFocus();
        QVERIFY(chooseMenuEntry(projectMenu(), u"infoAction"_s));
        QTRY_VERIFY(findDialog(u"infoDialog"_s) != nullptr);
        auto *newSurvey = screen->findChild<QPushButton *>(u"newSurveyButton"_s);
        QTest::mouseClick(h->app->windowHandle(), Qt::LeftButton, {},
                          newSurvey->mapTo(h->app.get(), newSurvey->rect().center()));
        QTRY_VERIFY(findDialog(u"infoDialog"_s) == nullptr);
        QCOMPARE(h->top<ProjectDetailScreen>(), screen);
        QCOMPARE(QApplication::focusWidget(), menuButton);

        // Each export opens its own dialog over the screen, which stays and says nothing; closing the dialog
        // ends the flow.
        for (const auto &[entry, title] :
             {std::pair {u"csvAction"_s, u"Exportar CSV"_s}, std::pair {u"pdfAction"_s, u"Exportar PDF"_s},
              std::pair {u"exportXlsxAction"_s, u"Exportar Excel"_s}}) {
            QVERIFY(chooseMenuEntry(projectMenu(), entry));
            ExportDialog *exportDialog = waitForExportDialog(screen->window());
            QVERIFY(exportDialog != nullptr);
            QCOMPARE(exportDialog->findChild<QLabel *>(u"exportTitle"_s)->text(), title);
            // A QPointer turns null when the dialog is destroyed, not when it is merely hidden.
            // Waiting for that means that the next turn of the loop cannot find this dialog again.
            QPointer<ExportDialog> closing(exportDialog);
            QTest::mouseClick(exportDialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
            QTRY_VERIFY(closing.isNull());
            QCOMPARE(h->top<ProjectDetailScreen>(), screen);
            // Cancelling an export is not reported, so the list of messages recorded by the
            // harness stays empty.
            QVERIFY(h->messages.isEmpty());
        }
    }

    // Four ends of the same question: confirmed, cancelled, closed without an answer, and
    // confirmed while the database refuses the deletion.
    void deletion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes") << u"yes"_s;
        QTest::newRow("no") << u"no"_s;
        QTest::newRow("dismissed") << u"dismiss"_s;
        QTest::newRow("failed") << u"fail"_s;
    }

    // Asks for the deletion through the menu and answers the dialog as the row says. Only "yes"
    // may remove the project and leave the screen; the other three must end with the project
    // stored, the same screen on top and no message recorded.
    void deletion()
    {
        QFETCH(QString, answer);
        ProjectDetailScreen *screen = open();
        if (answer == u"fail"_s) {
            // The trigger makes SQLite abort any DELETE on the projects table, so the deletion
            // fails inside the database itself. It is created after the screen has loaded, and the
            // "fail" row then presses the same button as "yes".
            DatabaseHelper::instance().database().exec(
                "CREATE TRIGGER keep BEFORE DELETE ON projects BEGIN SELECT RAISE(ABORT, 'bloqueado'); END");
        }
        QVERIFY(chooseMenuEntry(projectMenu(), u"deleteAction"_s));
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findDialog(u"confirmDialog"_s)) != nullptr);
        QCOMPARE(dialog->windowTitle(), u"Eliminar Proyecto"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"confirmText"_s)->text(),
                 u"¿Estás seguro de que deseas eliminar este proyecto? Esta acción no se puede deshacer."_s);
        if (answer == u"no"_s) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
        } else if (answer == u"dismiss"_s) {
            // As the window's close button does.
            dialog->close();
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"deleteButton"_s), Qt::LeftButton);
        }
        QTRY_VERIFY(findDialog(u"confirmDialog"_s) == nullptr);
        if (answer == u"yes"_s) {
            QTRY_VERIFY(h->top<HomeScreen>() != nullptr);
            QVERIFY(!h->projects->getProjectById(project.id));
            QCOMPARE(h->messages, QStringList {u"Proyecto eliminado"_s});
            // A copy made just before holds the project: it can be brought back.
            const QList<Backups::Entry> copies = Backups::list();
            // Exactly one copy, which also requires that the harness starts without copies from
            // earlier tests.
            QCOMPARE(copies.size(), 1);
            QCOMPARE(copies.first().projects, 1);
            // Shown over the screen below.
            QTRY_VERIFY(h->app->messages()->isVisible());
            QCOMPARE(h->app->messages()->currentText(), u"Proyecto eliminado"_s);
        } else {
            // That nothing happens cannot be polled for, so the test waits a moment in which a
            // wrong change of screen or a message would show up.
            QTest::qWait(50);
            QCOMPARE(h->top<ProjectDetailScreen>(), screen);
            QVERIFY(h->projects->getProjectById(project.id).has_value());
            QVERIFY(h->messages.isEmpty());
        }
    }

    // Follows the two menu entries about the sheet's link on a project that has none, then imports
    // from a local test server and checks that the open screen picks up the result.
    void sheetEntries()
    {
        // Without a stored link, "Sincronizar" asks for one first; the field starts empty.
        SheetServer server;
        // Two answers at opposite ends of the scale, so that their weights cancel out and the
        // index below must be 0.00. One row lost or read wrongly would give another value.
        server.serveCsv(u"/pub"_s, "Marca temporal,F,V,C,A,B\r\n1/2/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n"
                                  "2/2/2024 10:00:00,No,No,No tiene ninguna calidad,c,d\r\n");
        ProjectDetailScreen *screen = open();
        QVERIFY(chooseMenuEntry(projectMenu(), u"addCsvUrlAction"_s));
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findDialog(u"csvUrlDialog"_s)) != nullptr);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"csvUrlField"_s)->text(), QString());
        // Cancelling must store no link. The synchronisation below relies on this, since it is
        // expected to ask for the link again with an empty field.
        dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
        QTRY_VERIFY(findDialog(u"csvUrlDialog"_s) == nullptr);

        QVERIFY(chooseMenuEntry(projectMenu(), u"updateCsvAction"_s));
        QTRY_VERIFY((dialog = findDialog(u"csvUrlDialog"_s)) != nullptr);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"csvUrlField"_s)->text(), QString());
        dialog->findChild<QLineEdit *>(u"csvUrlField"_s)->setText(server.url(u"/pub"_s).toString());
        dialog->findChild<QPushButton *>(u"saveButton"_s)->click();
        // The imported surveys reach the panels and the list, each shown as imported.
        QTRY_COMPARE(screen->findChild<QLabel *>(u"totalCountLabel"_s)->text(), u"2"_s);
        QTRY_VERIFY(h->messages.contains(u"Datos actualizados desde CSV"_s));
        QCOMPARE(screen->findChild<QLabel *>(u"isgValueLabel"_s)->text(), u"0.00 - Neutral"_s);
        QCOMPARE(screen->model()->rowCount(), 2);
        QVERIFY(!screen->model()->data(screen->model()->index(0), SurveyListModel::LocalOriginRole).toBool());
        QCOMPARE(h->top<ProjectDetailScreen>(), screen);
    }

    // The button opens the form for this project, but the survey is added through the shared
    // survey object while the form covers the screen. What is tested is that the screen below
    // takes in the change by the time the form is popped.
    void surveyAddedShowsOnReturn()
    {
        store({surveyAt(project.id, u"A"_s, {2024, 3, 10}, {9, 0}, 1)});
        ProjectDetailScreen *screen = open();
        QTest::mouseClick(screen->findChild<QPushButton *>(u"newSurveyButton"_s), Qt::LeftButton);
        auto *form = h->top<SurveyFormScreen>();
        QVERIFY(form != nullptr);
        QCOMPARE(form->argument(), project.id);
        h->surveys->addSurvey(surveyAt(project.id, u"N"_s, QDate::currentDate(), {8, 0}, 5));
        h->navigator()->pop();
        QTRY_COMPARE(screen->findChild<QLabel *>(u"totalCountLabel"_s)->text(), u"2"_s);
        // N is dated today and so goes above A, from March 2024. The index is (1 + -1) / 2 = 0.00,
        // from ISI 1 and ISI 5.
        QCOMPARE(listedNames(screen->model()), (QStringList {u"N"_s, u"A"_s}));
        QCOMPARE(screen->findChild<QLabel *>(u"isgValueLabel"_s)->text(), u"0.00 - Neutral"_s);
        QCOMPARE(screen->distribution().count(5), qint64(1));
    }

    // Walks the list by keyboard, checks the drawing of the current row against another one, then
    // opens a survey with Enter and goes back with Esc.
    void keyboardAndRows()
    {
        storeMarch();
        ProjectDetailScreen *screen = open();
        auto *list = screen->findChild<QListView *>(u"surveyList"_s);
        // The test never sets the focus: the screen has to give it to the list itself, with the
        // first row current.
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), 4);
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_PageDown);
        // How far a page goes depends on the height of the list, so the check asks merely that the
        // row moved.
        QVERIFY(list->currentIndex().row() > 0);
        QTest::keyClick(list, Qt::Key_Home);
        // Leaves row 1 current. In the order D, C, B, A, E that is C, which is imported, while row
        // 2 is the locally entered B.
        QTest::keyClick(list, Qt::Key_Down);

        // The focused row carries a ring in the primary colour; the row's origin icon has its colour.
        const QImage shot = grabWindow();
        const QRect focused = list->visualRect(list->currentIndex());
        // Never shown; it lends pixelsNear() the geometry of a single row. It is created after the
        // picture was taken, so it cannot alter what is measured.
        QWidget probe(list->viewport());
        probe.setGeometry(focused);
        QVERIFY(pixelsNear(shot, &probe, Theme::primary, 8) > 200);
        QVERIFY(pixelsNear(shot, &probe, SurveyDelegate::kImportedColour, 8) > 10); // C came from a sheet
        probe.setGeometry(list->visualRect(screen->model()->index(2, 0)));
        // Not one pixel of the ring's colour may show on a row that is not current.
        QCOMPARE(pixelsNear(shot, &probe, Theme::primary, 8), 0);
        QVERIFY(pixelsNear(shot, &probe, SurveyDelegate::kLocalColour, 8) > 10); // B was typed in
        saveShot(h->app.get(), u"project_list_focus"_s);

        // Enter opens the survey under the focus; Esc goes back, twice to the home screen.
        QTest::keyClick(list, Qt::Key_Return);
        auto *detail = h->top<SurveyDetailScreen>();
        QVERIFY(detail != nullptr);
        QCOMPARE(detail->argument().openAnswer2, std::optional<QString>(u"C"_s));
        QTest::keyClick(h->navigator()->top(), Qt::Key_Escape);
        QTRY_COMPARE(h->top<ProjectDetailScreen>(), screen);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(h->top<HomeScreen>() != nullptr);
    }

    // Tabs once round the screen from the list and back again with Shift+Tab. A full round has as
    // many steps as there are names, so both directions must end on the list.
    void tabFollowsReadingOrder()
    {
        storeMarch();
        ProjectDetailScreen *screen = open();
        // An active filter makes the chip visible, and with it the remove button, which Tab would
        // otherwise skip. ISI 2 leaves B and D in the list.
        screen->setFilter(SurveyFilter {{2}, std::nullopt, std::nullopt, {}});
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
        auto *list = screen->findChild<QListView *>(u"surveyList"_s);
        list->setFocus(Qt::OtherFocusReason);
        const QStringList order {u"newSurveyButton"_s, u"backButton"_s,         u"sortButton"_s,
                                 u"filterButton"_s,    u"projectMenuButton"_s, u"removeFilterButton"_s,
                                 u"surveyList"_s};
        QStringList forward;
        for (int i = 0; i < order.size(); ++i) {
            // The key goes to whichever widget has the focus at that moment, since each press
            // moves it on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(forward, order);
        QStringList backward;
        for (int i = 0; i < order.size(); ++i) {
            // Qt reports Shift+Tab as the key Backtab with the Shift modifier.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward << QApplication::focusWidget()->objectName();
        }
        // Backwards from the list, the first stop is the name before it. So the order is reversed
        // without its last name, and the list is added at the end, where the round closes.
        QStringList reversed(order.crbegin() + 1, order.crend());
        reversed << order.last();
        QCOMPARE(backward, reversed);
    }

    // Checks the header's title in a window too narrow for it and again in a wide one. The project
    // and the size are set before open(), so the title is laid out narrow from the start.
    void longTitleEndsInEllipsis()
    {
        project = sampleProject(u"Evaluación del curso de Métodos Cuantitativos de Investigación Educativa 2024"_s);
        h->projects->addProject(project);
        h->app->resize(500, 700);
        ProjectDetailScreen *screen = open();
        QVERIFY(screen != nullptr);
        QApplication::processEvents();
        // The screen's own header sits beside it in the navigator's page.
        auto *title = screen->parentWidget()->findChild<ElidedLabel *>(u"headerTitle"_s);
        QVERIFY(title->isVisible());
        QCOMPARE(title->fullText(), project.name);
        QCOMPARE(title->toolTip(), project.name);
        // What shows is cut with an ellipsis, fits the label, and stops before the header's buttons.
        QVERIFY2(title->text().endsWith(u'…'), qPrintable(title->text()));
        // More than a few letters must survive; a label squeezed down to the ellipsis alone would
        // pass the check above.
        QVERIFY(title->text().size() > 5);
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        const QRect titleArea(title->mapTo(h->app.get(), QPoint(0, 0)), title->size());
        auto *sort = h->app->findChild<QToolButton *>(u"sortButton"_s);
        QVERIFY(titleArea.right() < sort->mapTo(h->app.get(), QPoint(0, 0)).x());
        saveShot(h->app.get(), u"project_long_title"_s);
        // Wide enough, the whole name shows.
        h->app->resize(1200, 700);
        // The text has to be worked out again when the label grows, not just cut once; the new
        // layout may come a little later, so it is polled for.
        QTRY_COMPARE(title->text(), project.name);
    }

    // Edits the one stored survey through the shared survey object while the screen is on top,
    // with no return from another screen, and expects the chart, the row and the index to follow.
    void surveyEditedShowsOnReturn()
    {
        store({surveyAt(project.id, u"A"_s, {2024, 3, 10}, {9, 0}, 1)});
        ProjectDetailScreen *screen = open();
        QVERIFY(screen != nullptr);
        // The list holds no records, yet an edit of one of its surveys reaches it.
        const Survey stored = DatabaseHelper::instance().getSurveyById(screen->model()->idAt(0));
        h->surveys->updateSurvey(stored.copyWith(5, stored.openAnswer1, stored.openAnswer2, 3, 3, 5));
        QTRY_COMPARE(screen->distribution().count(5), qint64(1));
        QCOMPARE(screen->model()->data(screen->model()->index(0), SurveyListModel::IsiRole).toInt(), 5);
        // ISI 5 weighs -1, and with a single survey that is the whole average.
        QCOMPARE(screen->findChild<QLabel *>(u"isgValueLabel"_s)->text(), u"-1.00 - Insatisfactorio"_s);
    }

    // Gives the row to delete and the row that must be current afterwards. The list has 5 rows, so
    // deleting row 4 falls back to row 3, while deleting row 1 leaves the following survey in its
    // place.
    void currentRowSurvivesDeletion_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("after");
        QTest::newRow("last row") << 4 << 3;
        QTest::newRow("middle row") << 1 << 1;
    }

    // Deletes the current survey while its detail screen covers the list, and checks that focus,
    // current row and ring are in place on return.
    void currentRowSurvivesDeletion()
    {
        QFETCH(int, row);
        QFETCH(int, after);
        storeMarch();
        ProjectDetailScreen *screen = open();
        auto *list = screen->findChild<QListView *>(u"surveyList"_s);
        QTRY_VERIFY(list->hasFocus());
        list->setCurrentIndex(screen->model()->index(row));
        const QString gone = screen->model()->idAt(row);
        // The id expected at the row afterwards, read while all five are still listed. For the
        // middle row it is the one below, idAt(2), which moves up to row 1; for the last row it is
        // idAt(3), which does not move.
        const QString next = screen->model()->idAt(after + (after == row ? 1 : 0));
        // Opened, deleted there, and back.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(h->top<SurveyDetailScreen>() != nullptr);
        h->surveys->deleteSurvey(gone);
        h->navigator()->pop();
        QTRY_COMPARE(screen->model()->rowCount(), 4);
        QApplication::processEvents();
        // The keyboard stays on the nearest row, so Up and Down move from there.
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), after);
        QCOMPARE(screen->model()->idAt(after), next);
        const QImage shot = grabWindow();
        QWidget probe(list->viewport());
        probe.setGeometry(list->visualRect(list->currentIndex()));
        QVERIFY(pixelsNear(shot, &probe, Theme::primary, 8) > 200);
        QTest::keyClick(list, Qt::Key_Up);
        // Both cases have a row above the current one, so Up must move by exactly one: to 2 or to
        // 0.
        QCOMPARE(list->currentIndex().row(), after - 1);
    }

    // Measures the width of the ink in a row's title line and compares it with the width computed
    // from two fonts. If the prefix were drawn in the monospaced font as well, the total would
    // differ.
    void rowIdPrefixInTextFont()
    {
        storeMarch();
        ProjectDetailScreen *screen = open();
        auto *list = screen->findChild<QListView *>(u"surveyList"_s);
        const QImage shot = grabWindow();
        // A row that is neither current nor hovered: only its texts and icon are ink.
        const QRect row = list->visualRect(screen->model()->index(2));
        const QPoint origin = list->viewport()->mapTo(h->app.get(), row.topLeft());
        const QFontMetrics mono(Theme::monoFont(16, false, 0));
        const QFontMetrics text(Theme::font(16));
        const QString id = screen->model()->idAt(2).toUpper();
        // The title line: from past the icon to well before the date, over the upper half of the row.
        int first = -1;
        int last = -1;
        // The start skips the row's margins and its icon, and the end stops 140 pixels short so
        // that the date does not count as part of the id.
        for (int x = origin.x() + 4 + 12 + SurveyDelegate::kIconSize + 4; x < origin.x() + row.width() - 140; ++x) {
            for (int y = origin.y() + 4; y < origin.y() + row.height() / 2; ++y) {
                if (qGray(shot.pixel(x, y)) < 160) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        QVERIFY(first > 0);
        // "ID: " in the text font, then the id in the monospaced one (all of it: the row is wide).
        const int expected = text.horizontalAdvance(SurveyListModel::kIdPrefix) + mono.horizontalAdvance(id);
        // Adding 1 makes the width include both end columns. Four pixels are allowed because
        // glyphs do not fill their advance exactly and their edges are smoothed.
        QVERIFY2(std::abs((last - first + 1) - expected) <= 4,
                 qPrintable(u"ink %1 wide, expected %2"_s.arg(last - first + 1).arg(expected)));
    }

    // Shrinks the window to its minimum and checks that the content scrolls as a column instead of
    // being squeezed, that the current row is brought into view, and that at the ordinary size no
    // scrolling is left.
    void usableAtTheMinimumSize()
    {
        QList<Survey> many;
        for (int i = 0; i < 30; ++i) {
            // The ISI values run 1 to 6 and start again, giving five surveys of each in 30. The
            // filter on 1 and 2 below therefore leaves 10 rows, more than the list can show here.
            many << surveyAt(project.id, QString::number(i), QDate(2024, 3, 1).addDays(i), {9, 0}, 1 + i % 6);
        }
        store(many);
        ProjectDetailScreen *screen = open();
        screen->setFilter(SurveyFilter {{1, 2}, std::nullopt, std::nullopt, {}});
        h->app->resize(h->app->minimumSize());
        QCOMPARE(h->app->size(), QSize(420, 480));
        QApplication::processEvents();
        auto *scroll = screen->findChild<QScrollArea *>(u"projectScroll"_s);
        auto *list = screen->findChild<QListView *>(u"surveyList"_s);
        auto *chart = screen->findChild<IsiDistributionWidget *>();
        auto *chip = screen->findChild<QFrame *>(u"filterChip"_s);
        // Nothing is squashed: the list keeps three rows, the chart and the chip their height (the chart's grows
        // once it knows its width: at this one its longer category names take two lines).
        QTRY_COMPARE(chart->height(), chart->sizeHint().height());
        QVERIFY(list->viewport()->height() >= 3 * SurveyDelegate::kRowHeight);
        QVERIFY(chip->isVisible());
        QVERIFY(chip->height() >= chip->sizeHint().height());
        for (const char *panel : {"isgPanel", "countPanel", "contradictoryPanel"}) {
            auto *band = screen->findChild<QFrame *>(QString::fromLatin1(panel));
            QVERIFY2(band->height() >= band->minimumSizeHint().height(), panel);
        }
        // It opens on the group index; the column scrolls, never sideways.
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        saveShot(h->app.get(), u"project_minimum_top"_s);

        // Moving through the rows brings the current one into the window, its focus ring drawn, clear of the
        // floating button.
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 2);
        // The column started at 0 and the test has not touched its bar, so the movement comes from
        // following the current row.
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        const QRect row = list->visualRect(list->currentIndex());
        const QRect inWindow(list->viewport()->mapTo(h->app.get(), row.topLeft()), row.size());
        const QRect shown(scroll->viewport()->mapTo(h->app.get(), QPoint(0, 0)), scroll->viewport()->size());
        // The list lies inside a scroll area, so being visible in the list is not enough: the row
        // must also be wholly within the part of the column that shows.
        QVERIFY(shown.contains(inWindow));
        auto *button = screen->findChild<QPushButton *>(u"newSurveyButton"_s);
        QVERIFY(!QRect(button->mapTo(h->app.get(), QPoint(0, 0)), button->size()).intersects(inWindow));
        const QImage shot = grabWindow();
        QWidget probe(list->viewport());
        probe.setGeometry(row);
        QVERIFY(pixelsNear(shot, &probe, Theme::primary, 8) > 200);
        saveShot(h->app.get(), u"project_minimum_rows"_s);

        // At an ordinary size everything fits and nothing scrolls.
        h->app->resize(1000, 900);
        QTRY_COMPARE(chart->height(), chart->sizeHint().height());
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QTRY_VERIFY(list->height() > 5 * SurveyDelegate::kRowHeight);
    }

    // The button floats over the lower part of the screen, so the rows must end above it whatever
    // the two scroll positions are. This is checked for the column at its start and at its end,
    // with the list at its bottom each time.
    void lastRowsEndAboveTheFloatingButton()
    {
        QList<Survey> many;
        for (int i = 0; i < 40; ++i) {
            many << surveyAt(project.id, QString::number(i), QDate(2024, 3, 1).addDays(i), {9, 0}, 1 + i % 6);
        }
        store(many);
        ProjectDetailScreen *screen = open();
        h->app->resize(500, 600);
        QApplication::processEvents();
        auto *scroll = screen->findChild<QScrollArea *>(u"projectScroll"_s);
        auto *list = screen->findChild<QListView *>(u"surveyList"_s);
        auto *button = screen->findChild<QPushButton *>(u"newSurveyButton"_s);
        const QRect buttonArea(button->mapTo(h->app.get(), QPoint(0, 0)), button->size());
        // However the column and the list are scrolled, the list as shown ends above the button.
        for (const bool columnAtEnd : {false, true}) {
            scroll->verticalScrollBar()->setValue(columnAtEnd ? scroll->verticalScrollBar()->maximum() : 0);
            list->scrollToBottom();
            QApplication::processEvents();
            const QRect shownColumn(scroll->viewport()->mapTo(h->app.get(), QPoint(0, 0)), scroll->viewport()->size());
            const QRect listArea(list->viewport()->mapTo(h->app.get(), QPoint(0, 0)), list->viewport()->size());
            // The list's own rectangle may reach beyond what the column shows, so the overlap of
            // the two is the part a user can see.
            const QRect shownList = listArea.intersected(shownColumn);
            QVERIFY(!shownList.isEmpty());
            QVERIFY2(shownList.bottom() < buttonArea.top(),
                     qPrintable(u"%1 %2"_s.arg(shownList.bottom()).arg(buttonArea.top())));
            // As drawn: beside the button, at its height, the window is plain white, with no row painted there.
            const QImage shot = grabWindow();
            // Samples every third pixel along the line through the button's middle, from the
            // window's left side to just before the button.
            for (int x = 2; x < buttonArea.left() - 2; x += 3) {
                QCOMPARE(shot.pixelColor(x, buttonArea.center().y()), QColor(Qt::white));
            }
        }
        // The last row is reachable and shown whole above the button.
        const QModelIndex last = screen->model()->index(screen->model()->rowCount() - 1, 0);
        list->setFocus();
        // Making the last row current has to scroll the list, and the column around it, as far as
        // needed; the test moves neither bar after this.
        list->setCurrentIndex(last);
        QApplication::processEvents();
        const QRect lastRect = list->visualRect(last);
        const QRect lastRow(list->viewport()->mapTo(h->app.get(), lastRect.topLeft()), lastRect.size());
        const QRect shownColumn(scroll->viewport()->mapTo(h->app.get(), QPoint(0, 0)), scroll->viewport()->size());
        QVERIFY(shownColumn.contains(lastRow));
        QVERIFY(lastRow.bottom() < buttonArea.top());
        saveShot(h->app.get(), u"project_500x600_last_row"_s);
    }

    // Uses 12345 contradictory surveys in a narrow window, where a wide number could run into the
    // label beside it.
    void fiveDigitCountStandsApartFromItsLabel()
    {
        QList<Survey> many;
        for (int i = 0; i < 12345; ++i) {
            // One second apart, the times run from 00:00:00 to 03:25:44 and stay within the day,
            // so the created times are all different.
            many << surveyAt(project.id, QString(), QDate(2024, 1, 1), QTime(0, 0).addSecs(i), 6);
        }
        // All the rows go in within a single transaction, instead of through store(), which calls
        // the database once per survey.
        DatabaseHelper::instance().runTransaction(
            [&](SQLite::Database &db) { DatabaseHelper::insertSurveys(db, many); });
        h->app->resize(500, 600);
        ProjectDetailScreen *screen = open();
        QVERIFY(screen);
        auto *band = screen->findChild<QFrame *>(u"contradictoryPanel"_s);
        auto *value = screen->findChild<QLabel *>(u"contradictoryCountLabel"_s);
        QTRY_COMPARE(value->text(), u"12345"_s);
        QApplication::processEvents();
        // In the window as drawn, the columns of the band's row that hold ink: the label's text, then a gap of
        // at least a word's space, then the whole count inside the band.
        const QImage shot = grabWindow();
        const QRect row(value->mapTo(h->app.get(), QPoint(0, 0)), value->size());
        const QRect bandArea(band->mapTo(h->app.get(), QPoint(0, 0)), band->size());
        QList<int> inked;
        // Skips the band's first 40 pixels, so ink at its left edge cannot supply the gap that is
        // measured below.
        for (int x = bandArea.left() + 40; x < bandArea.right(); ++x) {
            for (int y = row.top(); y <= row.bottom(); ++y) {
                if (qGray(shot.pixel(x, y)) < 160) {
                    inked << x;
                    break;
                }
            }
        }
        QVERIFY(!inked.isEmpty());
        int widestGap = 0;
        for (int i = 1; i < inked.size(); ++i) {
            // The distance between neighbouring inked columns: 100 followed by 125 gives 25, which
            // is 24 blank columns. Gaps between letters and words are small, so the largest one
            // should be the space before the number.
            widestGap = std::max(widestGap, inked[i] - inked[i - 1]);
        }
        QVERIFY2(widestGap >= 20, qPrintable(QString::number(widestGap)));
        QVERIFY(value->width() >= value->fontMetrics().horizontalAdvance(value->text()));
        QVERIFY(bandArea.contains(row));
        saveShot(h->app.get(), u"project_five_digit_count"_s);
    }

    // Each row names how the dialog is opened and the object name to look for. "filter" is not a
    // menu entry: it stands for the header's button.
    void dialogsDimTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialogName");
        QTest::newRow("link") << u"addCsvUrlAction"_s << u"csvUrlDialog"_s;
        QTest::newRow("filter") << u"filter"_s << u"filterDialog"_s;
        QTest::newRow("legend") << u"infoAction"_s << u"infoDialog"_s;
        QTest::newRow("delete") << u"deleteAction"_s << u"confirmDialog"_s;
    }

    // Compares the same spots of the window before, during and after a dialog, and shows a message
    // meanwhile to check what lies on top of the veil.
    void dialogsDimTheWindow()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialogName);
        storeMarch();
        ProjectDetailScreen *screen = open();
        QVERIFY(screen);
        // A spot of plain white page at the window's left edge, and the title bar's blue.
        const QPoint page(4, h->app->height() - 40);
        QImage shot = grabWindow();
        QCOMPARE(shot.pixelColor(page), QColor(Qt::white));
        // Kept as a grey level, since the header is coloured and the check is just that it gets
        // darker than it was.
        const int headerBefore = qGray(shot.pixel(h->app->width() / 2, 4));

        if (action == u"filter"_s) {
            QTest::mouseClick(h->app->findChild<QToolButton *>(u"filterButton"_s), Qt::LeftButton);
        } else {
            QVERIFY(chooseMenuEntry(projectMenu(), action));
        }
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findDialog(dialogName)) != nullptr);
        // The whole window under the dialog is dimmed, header included, and the dialog itself stays white.
        shot = grabWindow();
        QVERIFY2(qGray(shot.pixel(page)) < 140, qPrintable(shot.pixelColor(page).name()));
        QVERIFY(qGray(shot.pixel(h->app->width() / 2, 4)) < headerBefore);
        saveShot(h->app.get(), u"dimmed_"_s + dialogName);
        // Taken from the dialog directly, because the picture of the main window does not contain
        // it.
        const QImage inside = dialog->grab().toImage();
        QCOMPARE(inside.pixelColor(inside.width() / 2, 2), QColor(Qt::white));
        // A message shown meanwhile is not dimmed: the bar stays above the veil.
        h->app->context().messages->showMessage(u"Aviso"_s);
        auto *bar = h->app->findChild<MessageBar *>();
        QTRY_VERIFY(bar->isVisible());
        shot = grabWindow();
        const QPoint barMiddle = bar->mapTo(h->app.get(), QPoint(8, bar->height() / 2));
        // Compared with the exact colour: any veil drawn over the bar would shift it.
        QCOMPARE(shot.pixelColor(barMiddle), Theme::messageBackground);

        dialog->reject();
        QTRY_VERIFY(findDialog(dialogName) == nullptr);
        // The window is grabbed again on each try, so the check passes once the veil is gone, even
        // if that takes a moment after the dialog has closed.
        QTRY_COMPARE(grabWindow().pixelColor(page), QColor(Qt::white));
    }

    // Clicks the second row and checks that the detail screen receives the full stored record of
    // that row, although the list's model offers it by id.
    void rowClickOpensDetail()
    {
        storeMarch();
        ProjectDetailScreen *screen = open();
        auto *list = screen->findChild<QListView *>(u"surveyList"_s);
        const QRect second = list->visualRect(screen->model()->index(1, 0));
        // The row's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the list widget around it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        auto *detail = h->top<SurveyDetailScreen>();
        QVERIFY(detail != nullptr);
        // The whole record, answers included, read when opened.
        const Survey opened = detail->argument();
        QCOMPARE(opened, DatabaseHelper::instance().getSurveyById(screen->model()->idAt(1)));
        // Ties the id to the text given in surveyAt(), so that the record is checked against what
        // was made here and not just against the database.
        QCOMPARE(g_names.value(opened.id), opened.openAnswer2.value_or(QString()));
    }
};

// Supplies main(), with a QApplication, as widgets need one. The .moc file is included after it
// because the class with Q_OBJECT is defined in this source file, and the generated code needs
// that definition before it.
QTEST_MAIN(TestProjectDetail)
#include "tst_project_detail.moc"
