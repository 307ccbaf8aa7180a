#include "core/comparison.h"
#include "services/comparison_report.h"
#include "storage/comparison_read.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/projects/compare_chooser_dialog.h"
#include "ui/projects/compare_screen.h"
#include "ui/projects/home_end_drawer.h"
#include "ui/projects/home_screen.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/widgets/dialog_barrier.h"

#include <SQLiteCpp/Database.h>

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

Survey surveyAt(const QString &projectId, QDate day, QTime time, int isi)
{
    Survey s = sampleSurvey(projectId);
    s.createdAt = DateTime(day, qint64(time.msecsSinceStartOfDay()) * 1000);
    s.isi = isi;
    return s;
}

// Surveys with these counts of ISI 1..6, one a day from the given day at noon.
QList<Survey> withCounts(const QString &projectId, const QList<int> &counts, QDate first)
{
    QList<Survey> surveys;
    QDate day = first;
    for (int isi = 1; isi <= 6; ++isi) {
        for (int n = 0; n < counts[isi - 1]; ++n) {
            surveys.append(surveyAt(projectId, day, {12, 0}, isi));
            day = day.addDays(1);
        }
    }
    return surveys;
}

void store(const QList<Survey> &surveys)
{
    DatabaseHelper::instance().runTransaction([&surveys](SQLite::Database &db) { DatabaseHelper::insertSurveys(db, surveys); });
}

QString pdfText(const QString &path)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Comparing projects through the window: the chooser's rules, the screen's numbers and words, the keyboard,
// and the two exports.
class TestCompare : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;
    Project first;
    Project second;
    Project empty;

    CompareChooserDialog *openFromDrawer()
    {
        auto *home = h->top<HomeScreen>();
        home->drawer()->open();
        home->drawer()->findChild<QPushButton *>(u"compareEntryButton"_s)->click();
        return qobject_cast<CompareChooserDialog *>(findDialog(u"compareChooserDialog"_s));
    }

    static QCheckBox *checkOf(CompareChooserDialog *dialog, const QString &name, int which = 0)
    {
        int seen = 0;
        for (QCheckBox *check : dialog->findChildren<QCheckBox *>(u"itemCheck"_s)) {
            if (check->text() == name && seen++ == which) {
                return check;
            }
        }
        return nullptr;
    }

    static QString labelText(QWidget *card, const QString &name)
    {
        auto *label = card->findChild<QLabel *>(name);
        return label != nullptr ? label->text() : QString();
    }

    // Sets a row's date through its button and the calendar, as a user does.
    static void pickDay(QPushButton *button, QDate day)
    {
        button->click();
        QDialog *picker = nullptr;
        QTRY_VERIFY((picker = findDialog(u"datePickerDialog"_s)) != nullptr);
        picker->findChild<QCalendarWidget *>()->setSelectedDate(day);
        picker->findChild<QPushButton *>(u"pickerOkButton"_s)->click();
        QTRY_COMPARE(button->text(), day.toString(u"dd/MM/yyyy"_s));
    }

private Q_SLOTS:
    void init()
    {
        h = std::make_unique<GuiHarness>();
        h->app->resize(1000, 900);
        first = sampleProject(u"Curso A"_s);
        second = sampleProject(u"Curso B"_s);
        empty = sampleProject(u"Sin datos"_s);
        for (const Project &p : {first, second, empty}) {
            h->projects->addProject(p);
        }
        store(withCounts(first.id, {10, 5, 3, 2, 1, 0}, {2024, 1, 1}));
        store(withCounts(second.id, {4, 6, 5, 3, 2, 1}, {2024, 1, 1}));
    }
    void cleanup() { h.reset(); }

    // Too few items, too many, an empty item or a reversed range: a message, and the dialog stays with the choice.
    void chooserRules()
    {
        CompareChooserDialog *dialog = openFromDrawer();
        QVERIFY(dialog != nullptr);
        auto *compare = dialog->findChild<QPushButton *>(u"compareButton"_s);
        // Enter on a check box compares: "Comparar" is the default button. The message that then appears moves
        // nothing that was on screen.
        QCheckBox *firstCheck = checkOf(dialog, u"Curso A"_s);
        QTRY_VERIFY(firstCheck->isVisible());
        const QPoint checkAt = firstCheck->mapToGlobal(QPoint(0, 0));
        dialog->activateWindow();
        firstCheck->setFocus();
        QTRY_VERIFY(firstCheck->hasFocus());
        QTest::keyClick(firstCheck, Qt::Key_Return);
        QCOMPARE(dialog->problem(), u"Marque al menos 2 elementos para comparar."_s);
        QVERIFY(dialog->isVisible());
        QCOMPARE(firstCheck->mapToGlobal(QPoint(0, 0)), checkAt);
        // The message has room of its own: nothing lies over it.
        const QRect message = dialog->findChild<QLabel *>(u"problemLabel"_s)->geometry();
        QVERIFY(message.height() > 0);
        QVERIFY(!message.intersects(dialog->findChild<QWidget *>(u"compareItemScroll"_s)->geometry()));
        QVERIFY(message.bottom() < dialog->findChild<QPushButton *>(u"compareButton"_s)->geometry().top());
        saveShot(dialog, u"compare_chooser_problem"_s);

        // The search narrows the list by name or id; a ticked item stays in sight.
        checkOf(dialog, u"Curso A"_s)->setChecked(true);
        auto *search = dialog->findChild<QLineEdit *>(u"searchField"_s);
        QTest::keyClicks(search, u"sin"_s);
        QVERIFY(checkOf(dialog, u"Sin datos"_s)->isVisible());
        QVERIFY(checkOf(dialog, u"Curso A"_s)->isVisible());
        QVERIFY(!checkOf(dialog, u"Curso B"_s)->isVisible());
        search->setText(second.id.toLower());
        QVERIFY(checkOf(dialog, u"Curso B"_s)->isVisible());
        QVERIFY(!checkOf(dialog, u"Sin datos"_s)->isVisible());
        search->clear();

        checkOf(dialog, u"Sin datos"_s)->setChecked(true);
        compare->click();
        QTRY_COMPARE(dialog->problem(), u"No hay encuestas en «Sin datos» (Todas las encuestas). Quítelo o cambie sus fechas."_s);
        QVERIFY(dialog->isVisible());
        QCOMPARE(h->top<HomeScreen>() != nullptr, true);

        // The first project's surveys are one a day from 1 January 2024: none is before the 1st.
        checkOf(dialog, u"Sin datos"_s)->setChecked(false);
        checkOf(dialog, u"Curso B"_s)->setChecked(true);
        auto *row = checkOf(dialog, u"Curso A"_s)->parentWidget();
        auto *startButton = row->findChild<QPushButton *>(u"startDateButton"_s);
        auto *endButton = row->findChild<QPushButton *>(u"endDateButton"_s);
        // A row that gets a date keeps its buttons where they were.
        const QPoint startAt = startButton->mapTo(dialog, QPoint(0, 0));
        pickDay(endButton, {2024, 1, 1});
        QCOMPARE(startButton->mapTo(dialog, QPoint(0, 0)), startAt);
        compare->click();
        QTRY_VERIFY(dialog->problem().startsWith(u"No hay encuestas en «Curso A» (Hasta 01/01/2024)"_s));

        // «Desde» can only be before «Hasta», whose day is left out, and each calendar opens next to the other date.
        const auto pickerLimits = [](QPushButton *button) {
            button->click();
            QDialog *picker = nullptr;
            [&] { QTRY_VERIFY((picker = findDialog(u"datePickerDialog"_s)) != nullptr); }();
            const auto *calendar = picker->findChild<QCalendarWidget *>();
            const QStringList limits {calendar->minimumDate().toString(Qt::ISODate),
                                      calendar->maximumDate().toString(Qt::ISODate),
                                      QDate(calendar->yearShown(), calendar->monthShown(), 1).toString(u"yyyy-MM"_s)};
            picker->findChild<QPushButton *>(u"pickerCancelButton"_s)->click();
            [&] { QTRY_VERIFY(findDialog(u"datePickerDialog"_s) == nullptr); }();
            // The row's wait for its picker has ended once the keyboard is back on its button.
            [&] { QTRY_VERIFY(button->hasFocus()); }();
            return limits;
        };
        QCOMPARE(pickerLimits(startButton), (QStringList {u"2020-01-01"_s, u"2023-12-31"_s, u"2023-12"_s}));
        row->findChild<QToolButton *>(u"clearDatesButton"_s)->click();
        pickDay(startButton, {2024, 1, 5});
        QCOMPARE(pickerLimits(endButton), (QStringList {u"2024-01-06"_s, u"2100-01-01"_s, u"2024-01"_s}));

        // The same item twice.
        row->findChild<QToolButton *>(u"clearDatesButton"_s)->click();
        checkOf(dialog, u"Curso B"_s)->parentWidget()->findChild<QPushButton *>(u"addPeriodButton"_s)->click();
        QVERIFY(checkOf(dialog, u"Curso B"_s, 1)->isChecked());
        compare->click();
        QCOMPARE(dialog->problem(), u"«Curso B» está marcado dos veces con el mismo periodo."_s);

        checkOf(dialog, u"Sin datos"_s)->setChecked(true);
        checkOf(dialog, u"Curso B"_s, 1)->setChecked(true);
        checkOf(dialog, u"Curso B"_s, 1)->parentWidget()->findChild<QPushButton *>(u"addPeriodButton"_s)->click();
        compare->click();
        QCOMPARE(dialog->problem(), u"Se pueden comparar como máximo 4 elementos; hay 5 marcados."_s);

        dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
        QTRY_VERIFY(findDialog(u"compareChooserDialog"_s) == nullptr);
        QVERIFY(h->top<HomeScreen>() != nullptr);
    }

    // Two projects side by side; the expected numbers were worked out apart from the program (ISGs by hand, the
    // tests with SciPy, as in tst_comparison).
    void twoProjects()
    {
        CompareChooserDialog *dialog = openFromDrawer();
        checkOf(dialog, u"Curso A"_s)->setChecked(true);
        checkOf(dialog, u"Curso B"_s)->setChecked(true);
        dialog->findChild<QPushButton *>(u"compareButton"_s)->click();
        QTRY_VERIFY(h->top<CompareScreen>() != nullptr);
        QTRY_VERIFY(findDialog(u"compareChooserDialog"_s) == nullptr);
        CompareScreen *screen = h->top<CompareScreen>();
        saveShot(h->app.get(), u"compare_two"_s);

        const QList<QWidget *> cards = screen->findChildren<QWidget *>(u"compareCard"_s);
        QCOMPARE(cards.size(), 2);
        QCOMPARE(labelText(cards[0], u"itemName"_s), u"Curso A"_s);
        QCOMPARE(labelText(cards[0], u"itemPeriod"_s), u"Todas las encuestas"_s);
        QCOMPARE(labelText(cards[0], u"itemCount"_s), u"N: 21"_s);
        // (10 + 0.5 * 5 - 0.5 * 2 - 1) / 21 = 0.5; (4 + 0.5 * 6 - 0.5 * 3 - 2) / 21 = 0.1667
        QCOMPARE(labelText(cards[0], u"itemIsg"_s), u"ISG: 0.50 - Satisfactorio"_s);
        QCOMPARE(labelText(cards[1], u"itemIsg"_s), u"ISG: 0.17 - Neutral"_s);
        QCOMPARE(labelText(cards[1], u"itemContradictory"_s), u"Contradictorias: 4.8 % (1)"_s);
        QVERIFY(labelText(cards[0], u"itemInterval"_s).startsWith(u"IC 95 %: "_s));
        QCOMPARE(screen->findChild<QLabel *>(u"welchVerdict"_s)->text(), u"Sin diferencia significativa (p = 0.09)"_s);
        QCOMPARE(screen->findChild<QLabel *>(u"homogeneityVerdict"_s)->text(),
                 u"Sin diferencia significativa (p = 0.45)"_s);
        QCOMPARE(screen->findChild<QLabel *>(u"homogeneityWarning"_s)->text(), u"Pocas respuestas para esta prueba"_s);

        // Tab reaches both exports; Esc goes back.
        QList<QWidget *> reached;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QVERIFY(reached.contains(screen->findChild<QPushButton *>(u"exportPdfButton"_s)));
        QVERIFY(reached.contains(screen->findChild<QPushButton *>(u"exportCsvButton"_s)));
        QVERIFY(reached.contains(screen->findChild<QPushButton *>(u"exportSavButton"_s)));

        // The SPSS file: every survey of both items, each case naming its item.
        const QString savPath = h->platform.root() + u"/comparacion.sav"_s;
        h->platform.nextSavePath = savPath;
        screen->findChild<QPushButton *>(u"exportSavButton"_s)->click();
        QTRY_VERIFY(h->messages.contains(u"Archivo de SPSS guardado exitosamente"_s));
        QCOMPARE(h->platform.lastSaveTitle, u"Guardar archivo de SPSS"_s);
        if (const QString pspp = QStandardPaths::findExecutable(u"pspp"_s); !pspp.isEmpty()) {
            const QString syntax = h->platform.root() + u"/frecuencias.sps"_s;
            QFile file(syntax);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(u"GET FILE='%1'.\nFREQUENCIES elemento.\n"_s.arg(savPath).toUtf8());
            file.close();
            QProcess process;
            // PSPP leaves its journal (pspp.jnl) where it runs.
            process.setWorkingDirectory(h->platform.root());
            process.start(pspp, {u"-O"_s, u"format=csv"_s, u"-o"_s, u"-"_s, syntax});
            QVERIFY(process.waitForFinished(60000));
            const QString output = QString::fromUtf8(process.readAllStandardOutput());
            QVERIFY2(output.contains(u",Curso A · Todas las encuestas,21,50.0%"_s), qPrintable(output));
            QVERIFY2(output.contains(u",Curso B · Todas las encuestas,21,50.0%"_s), qPrintable(output));
        }

        // The CSV: one row per item, then the test lines.
        const QString csvPath = h->platform.root() + u"/comparacion.csv"_s;
        h->platform.nextSavePath = csvPath;
        screen->findChild<QPushButton *>(u"exportCsvButton"_s)->click();
        QTRY_VERIFY(QFile::exists(csvPath));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The program's own file is UTF-8 with a byte-order mark even when every character would fit in Latin-1.
        const QByteArray csvBytes = csv.readAll();
        QVERIFY(csvBytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(csvBytes.sliced(3)).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], u"Proyecto,Periodo,N,ISG,IC 95 % inferior,IC 95 % superior,ISI 1,ISI 2,ISI 3,ISI 4,ISI 5,ISI 6"_s);
        QVERIFY2(lines[1].startsWith(u"Curso A,Todas las encuestas,21,0.5000,"_s), qPrintable(lines[1]));
        QVERIFY2(lines[1].endsWith(u",10,5,3,2,1,0"_s), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(u"Curso B,Todas las encuestas,21,0.1667,"_s), qPrintable(lines[2]));
        QCOMPARE(lines[3], QString());
        QVERIFY2(lines[5].startsWith(u"t de Welch (diferencia de ISG),0.3333,-0.0507,0.7174,1.7541,40.00,0.08707,"_s),
                 qPrintable(lines[5]));
        QVERIFY2(lines[6].startsWith(u"Chi-cuadrado de homogeneidad (ISI),,,,4.6957,5,0.4541,"_s), qPrintable(lines[6]));
        QVERIFY(lines[6].endsWith(u"Pocas respuestas para esta prueba"_s));
        QTRY_VERIFY(h->messages.contains(u"CSV guardado exitosamente"_s));

        // The PDF holds the same numbers and words.
        const QString pdfPath = h->platform.root() + u"/comparacion.pdf"_s;
        h->platform.nextSavePath = pdfPath;
        screen->findChild<QPushButton *>(u"exportPdfButton"_s)->click();
        QTRY_VERIFY2(QFile::exists(pdfPath), qPrintable(h->messages.join(u'\n')));
        QCOMPARE(h->platform.lastSaveTitle, u"Guardar PDF"_s);
        // pdftotext is a Linux tool: on Windows the PDF is kept for scripts/windows-test to read on Linux.
        const bool pdfTools = !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty();
        if (pdfTools) {
            const QString text = pdfText(pdfPath);
            for (const QString &expected :
                 {u"Comparación de proyectos"_s, u"0.50 - Satisfactorio"_s, u"0.17 - Neutral"_s,
                  u"Sin diferencia significativa (p = 0.09)"_s, u"Sin diferencia significativa (p = 0.45)"_s,
                  u"Pocas respuestas para esta prueba"_s}) {
                QVERIFY2(text.contains(expected), qPrintable(expected));
            }
            // The charts' category names are whole, over two lines where the chart is narrow.
            QVERIFY(text.contains(u"Más satisfecho que"_s));
            QVERIFY(text.contains(u"que satisfecho"_s));
            QVERIFY2(!text.contains(u"…"_s), qPrintable(text));
        } else if (const QString shots = qEnvironmentVariable("TAMSEL_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            QFile::remove(shots + u"/twoProjects_comparacion.pdf"_s);
            QVERIFY(QFile::copy(pdfPath, shots + u"/twoProjects_comparacion.pdf"_s));
        }

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(h->top<HomeScreen>() != nullptr);
        if (!pdfTools) {
            QSKIP("pdftotext (Linux) is missing: scripts/windows-test checks the comparison PDF's text");
        }
    }

    // "Comparar con…" starts with the project ticked; one project over two periods, one with a single survey.
    void periodsOfOneProject()
    {
        h->navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(first));
        h->app->findChild<QAction *>(u"compareAction"_s)->trigger();
        CompareChooserDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<CompareChooserDialog *>(findDialog(u"compareChooserDialog"_s))) != nullptr);
        QVERIFY(checkOf(dialog, u"Curso A"_s)->isChecked());
        QCOMPARE(dialog->findChildren<QCheckBox *>(u"itemCheck"_s).first()->text(), u"Curso A"_s);

        // Surveys one a day from 1 January at noon: up to the 11th (excluded) are ten, from the 20th on one.
        auto *row = checkOf(dialog, u"Curso A"_s)->parentWidget();
        row->findChild<QPushButton *>(u"addPeriodButton"_s)->click();
        pickDay(row->findChild<QPushButton *>(u"endDateButton"_s), {2024, 1, 11});
        pickDay(checkOf(dialog, u"Curso A"_s, 1)->parentWidget()->findChild<QPushButton *>(u"startDateButton"_s),
                {2024, 1, 21});
        QCOMPARE(dialog->items().size(), 2);
        dialog->findChild<QPushButton *>(u"compareButton"_s)->click();
        const QPointer<CompareChooserDialog> chooser(dialog);
        QTRY_VERIFY2(h->top<CompareScreen>() != nullptr, qPrintable(chooser ? chooser->problem() : QString()));
        CompareScreen *screen = h->top<CompareScreen>();
        const QList<QWidget *> cards = screen->findChildren<QWidget *>(u"compareCard"_s);
        QCOMPARE(labelText(cards[0], u"itemPeriod"_s), u"Hasta 11/01/2024"_s);
        QCOMPARE(labelText(cards[0], u"itemCount"_s), u"N: 10"_s);
        QCOMPARE(labelText(cards[1], u"itemPeriod"_s), u"Desde 21/01/2024"_s);
        QCOMPARE(labelText(cards[1], u"itemCount"_s), u"N: 1"_s);
        QCOMPARE(labelText(cards[1], u"itemInterval"_s), u"Sin intervalo: hace falta un mínimo de 2 encuestas."_s);
        QCOMPARE(screen->findChild<QLabel *>(u"welchVerdict"_s)->text(), u"No calculada (ver notas)."_s);
        QStringList notes;
        for (QLabel *note : screen->findChildren<QLabel *>(u"comparisonNote"_s)) {
            notes << note->text();
        }
        QVERIFY2(notes.contains(u"«Curso A» (Desde 21/01/2024) tiene menos de 2 encuestas: no tiene intervalo y no "
                                u"entra en las pruebas."_s),
                 qPrintable(notes.join(u'\n')));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(h->top<ProjectDetailScreen>() != nullptr);
    }

    // A survey without an ISI (possible only in a file from another tool) counts in N and in no category, in a
    // whole project and in a period alike.
    void surveysWithoutIsi()
    {
        SQLite::Database &db = DatabaseHelper::instance().database();
        db.exec("UPDATE surveys SET isi = NULL WHERE id = (SELECT id FROM surveys WHERE isi = 1 LIMIT 1)");
        const ComparisonItem whole {first.id, first.name, {}, {}};
        const ComparisonItem days {first.id, first.name, QDate(2023, 12, 1), QDate(2024, 2, 1)};
        for (const ComparisonItem &item : {whole, days}) {
            const IsiDistribution d = ComparisonRead::readItem(db, item);
            QCOMPARE(d.total, 21);
            QCOMPARE(d.count(1), 9);
            QCOMPARE(d.count(2) + d.count(3) + d.count(4) + d.count(5) + d.count(6), 11);
        }
        // From 11 January: the ten ISI 1 surveys (one now without ISI) were on the 1st to the 10th.
        const IsiDistribution later = ComparisonRead::readItem(db, {first.id, first.name, QDate(2024, 1, 11), {}});
        QCOMPARE(later.total, 11);
        QCOMPARE(later.count(1), 0);
    }

    // Which stored times an item's days take, however a time is written: the program's own form at the first and
    // last instants of the days, the forms other tools write, fields that carry over into the days from far
    // outside them, texts that are no time. Over the index and, for a file without it, read one by one.
    void periodTimes_data()
    {
        QTest::addColumn<QByteArray>("created");
        QTest::addColumn<bool>("blob");
        QTest::addColumn<int>("isi"); // 0: none
        // Desde 01/03/2024 · Hasta 15/03/2024, Desde alone, Hasta alone.
        QTest::addColumn<bool>("inBoth");
        QTest::addColumn<bool>("inDesde");
        QTest::addColumn<bool>("inHasta");
        const auto row = [](const char *name, const char *created, bool both, bool desde, bool hasta, int isi = 2,
                            bool blob = false) {
            QTest::newRow(name) << QByteArray(created) << blob << isi << both << desde << hasta;
        };
        row("desde midnight", "2024-03-01T00:00:00.000", false, false, true);
        row("desde midnight, six digits", "2024-03-01T00:00:00.000000", false, false, true);
        row("first millisecond", "2024-03-01T00:00:00.001", true, true, true);
        row("first microsecond", "2024-03-01T00:00:00.000001", true, true, true);
        row("last microsecond before desde", "2024-02-29T23:59:59.999999", false, false, true);
        row("last microsecond before hasta", "2024-03-14T23:59:59.999999", true, true, true);
        row("hasta midnight", "2024-03-15T00:00:00.000", false, true, false);
        row("space, no fraction", "2024-03-10 12:00:00", true, true, true);
        row("space, at hasta", "2024-03-15 00:00", false, true, false);
        // Local days: true in every time zone.
        row("UTC, after desde", "2024-03-01T13:00:00.000Z", true, true, true);
        row("UTC, before desde", "2024-02-29T09:00:00.000Z", false, false, true);
        row("offset of four days", "2024-03-18T09:00:00+96:00", true, true, true);
        row("hour 25 into hasta", "2024-03-14T25:00:00.000", false, true, false);
        row("minute 60 into hasta", "2024-03-14T23:60:00.000", false, true, false);
        row("30 February", "2024-02-30T10:00:00.000", true, true, true);
        row("day 99, months before", "2023-12-99T00:00:00", true, true, true);
        row("month 15, a year before", "2023-15-05T10:00:00", true, true, true);
        row("month 99, eight years before", "2016-99-05T00:00:00", true, true, true);
        row("no hyphens", "20240310T1200", true, true, true);
        row("signed year", "+002024-03-10T12:00:00", true, true, true);
        row("five-digit year", "02024-03-10T12:00:00", true, true, true);
        row("day 00, after hasta", "2024-04-00T12:00:00", false, true, false);
        row("not a time", "2024-03-10Tsoon", false, false, false);
        row("letters in the fraction", "2024-03-10T12:00:00.000abc", false, false, false);
        row("empty", "", false, false, false);
        row("blob", "2024-03-10T12:00:00.000", true, true, true, 2, true);
        row("without ISI", "2024-03-10T12:00:00.000", true, true, true, 0);
        row("without ISI, month 15", "2023-15-05T10:00:00", true, true, true, 0);
    }

    void periodTimes()
    {
        QFETCH(QByteArray, created);
        QFETCH(bool, blob);
        QFETCH(int, isi);
        QFETCH(bool, inBoth);
        QFETCH(bool, inDesde);
        QFETCH(bool, inHasta);
        SQLite::Database &db = DatabaseHelper::instance().database();
        SQLite::Statement insert(db, "INSERT INTO surveys (id, createdAt, projectId, question1, question2, question3, "
                                     "isi, origin) VALUES ('s', ?1, ?2, 1, 1, 1, ?3, 'csv')");
        if (blob) {
            insert.bind(1, created.constData(), int(created.size()));
        } else {
            insert.bind(1, created.toStdString());
        }
        insert.bind(2, empty.id.toStdString());
        if (isi > 0) {
            insert.bind(3, isi);
        }
        insert.exec();
        const QDate desde(2024, 3, 1);
        const QDate hasta(2024, 3, 15);
        const QList<std::pair<ComparisonItem, bool>> items {{{empty.id, empty.name, desde, hasta}, inBoth},
                                                            {{empty.id, empty.name, desde, {}}, inDesde},
                                                            {{empty.id, empty.name, {}, hasta}, inHasta}};
        for (const bool indexed : {true, false}) {
            if (!indexed) {
                db.exec(std::string("DROP INDEX ") + ComparisonRead::kIndexName);
            }
            for (const auto &[item, included] : items) {
                const IsiDistribution d = ComparisonRead::readItem(db, item);
                QVERIFY2(d.total == (included ? 1 : 0), qPrintable(item.periodText()));
                QCOMPARE(d.count(isi), included && isi > 0 ? 1 : 0);
            }
        }
    }

    // At the smallest window the cards go one under another and nothing is cut.
    // Many projects: the dialog stays inside the window, the list scrolls within it, the buttons stay in view.
    void chooserOfManyProjectsFitsTheWindow()
    {
        for (int i = 0; i < 40; ++i) {
            h->projects->addProject(sampleProject(u"Proyecto %1"_s.arg(i)));
        }
        h->app->resize(1100, 600);
        CompareChooserDialog *dialog = openFromDrawer();
        QVERIFY(dialog != nullptr);
        QTRY_VERIFY(dialog->isVisible());
        QApplication::processEvents();
        const QRect window = h->app->geometry();
        QVERIFY2(dialog->height() <= window.height() - 2 * DialogBarrier::kWindowMargin,
                 qPrintable(QString::number(dialog->height())));
        // Centred over the window, as every dialog of the program.
        const int above = dialog->geometry().top() - window.top();
        const int below = window.bottom() - dialog->geometry().bottom();
        QVERIFY2(above >= 0 && below >= 0 && qAbs(above - below) <= 2,
                 qPrintable(u"%1 above, %2 below"_s.arg(above).arg(below)));
        auto *scroll = dialog->findChild<QScrollArea *>(u"compareItemScroll"_s);
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(scroll->height() > 200);
        auto *compare = dialog->findChild<QPushButton *>(u"compareButton"_s);
        QVERIFY(dialog->rect().contains(compare->geometry()));
        dialog->reject();
        QTRY_VERIFY(findDialog(u"compareChooserDialog"_s) == nullptr);
    }

    void smallestWindow()
    {
        QList<ComparedItem> items;
        for (const Project &p : {first, second}) {
            const ComparisonItem item {p.id, p.name, {}, {}};
            items.append({item, ComparisonRead::readItem(DatabaseHelper::instance().database(), item)});
        }
        h->navigator()->pushNamed(u"/compare"_s, QVariant::fromValue(Comparison::build(items)));
        h->app->resize(h->app->minimumSize());
        QApplication::processEvents();
        CompareScreen *screen = h->top<CompareScreen>();
        const QList<QWidget *> cards = screen->findChildren<QWidget *>(u"compareCard"_s);
        QTRY_VERIFY(cards[1]->geometry().top() > cards[0]->geometry().bottom());
        QVERIFY(cards[0]->width() <= screen->width());
        // The exports, one above the other where three in a row do not fit.
        for (const QString &name : {u"exportPdfButton"_s, u"exportCsvButton"_s, u"exportSavButton"_s}) {
            const auto *button = screen->findChild<QPushButton *>(name);
            QTRY_VERIFY2(button->mapTo(screen, QPoint(button->width(), 0)).x() <= screen->width(), qPrintable(name));
        }
        saveShot(h->app.get(), u"compare_small"_s);
    }
};

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
