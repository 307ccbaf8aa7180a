/*
 * Checks how surveys leave the program as CSV, first on plain values and then through the export
 * dialog in a running window. The data-driven tests call the text builder, the two byte encoders
 * and the file name functions directly. The dialog tests build a GuiHarness, store a project and
 * surveys, start ReportExport::exportToCSV, and steer the faked platform through h.platform: the
 * path set there answers the next save dialog, and the shares it records are compared afterwards.
 * Two tests hold the database file from a second connection, so the lock must be taken before the
 * export starts and released by COMMIT for the reading to end.
 */
#include "services/comparison_report.h"
#include "services/csv_export.h"
#include "services/pdf_export.h"
#include "services/safe_file_name.h"
#include "services/xlsx_export.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/flows/background_job.h"
#include "ui/flows/report_export.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/widgets/export_dialog.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>

using namespace Qt::StringLiterals;

namespace {

// Ends without a line break, because the expected texts put CR LF in front of each survey row. The
// "ó" matters too: it is the first character whose bytes differ between the saved and the shared
// form.
const QString kHeadings =
    u"ID,ISI,Fecha Creación,Origen,Proyecto ID,Question 1,Question 2,Question 3,Open Answer 1,Open Answer 2"_s;

// Fixes the fields the expected rows spell out, so a row always begins S1,6,03/03/2024
// 09:05,csv,P1,1,3,6 for id S1. Only the id and the two open answers vary; nullopt means no
// answer, as opposed to an empty one.
Survey csvSurvey(const QString &id, std::optional<QString> answer1, std::optional<QString> answer2)
{
    Survey s;
    s.id = id;
    // Microseconds since midnight: 9 * 60 + 5 is 545 minutes, or 32700 seconds, plus 987654
    // microseconds. The fraction must not show in the exported 09:05. The LL is needed because
    // 32,700,000,000 does not fit a 32-bit int.
    s.createdAt = DateTime(QDate(2024, 3, 3), (9 * 60 + 5) * 60 * 1000000LL + 987654);
    s.projectId = u"P1"_s;
    s.question1 = 1;
    s.question2 = 3;
    s.question3 = 6;
    s.isi = 6;
    s.origin = u"csv"_s;
    s.openAnswer1 = std::move(answer1);
    s.openAnswer2 = std::move(answer2);
    return s;
}

// A file that cannot be opened reads as "<missing>", not as an empty array, so a failed comparison
// tells a missing file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Another connection that holds the program's file: no one else reads it until the transaction ends.
std::unique_ptr<SQLite::Database> holdFile()
{
    // The returned connection owns the lock. Callers keep it alive while the file must stay held
    // and then run COMMIT; destroying it earlier would roll the transaction back and free the
    // file.
    auto other = std::make_unique<SQLite::Database>(DatabaseHelper::instance().databasePath().toStdString(),
                                                    SQLite::OPEN_READWRITE);
    other->exec("BEGIN EXCLUSIVE");
    return other;
}

} // namespace

// The CSV text and its two byte forms, file names made from project names, and the export dialog's ways out.
class TestCsvExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QList<Survey>>("surveys");
        QTest::addColumn<QString>("expected");
        // CR LF separates rows and does not close them, so n surveys with no CR LF inside their
        // answers give exactly n breaks. The dialog tests count surveys in the written files this
        // way.
        QTest::newRow("no surveys: headings alone, no line end") << QList<Survey>() << kHeadings;
        QTest::newRow("bare cells, date and codes")
            << QList<Survey> {csvSurvey(u"S1"_s, u"Bien"_s, u"Nada"_s)}
            << kHeadings + u"\r\nS1,6,03/03/2024 09:05,csv,P1,1,3,6,Bien,Nada"_s;
        // The four answers each bring a different reason for quoting: a comma, a quote, a lone LF
        // and a lone CR. Breaks inside an answer are kept as they are, not turned into CR LF.
        QTest::newRow("quoted only when needed, quotes doubled")
            << QList<Survey> {csvSurvey(u"S1"_s, u"uno, dos"_s, u"dijo \"sí\""_s),
                              csvSurvey(u"S2"_s, u"línea 1\nlínea 2"_s, u"a\rb"_s)}
            << kHeadings + u"\r\nS1,6,03/03/2024 09:05,csv,P1,1,3,6,\"uno, dos\",\"dijo \"\"sí\"\"\""_s
                   + u"\r\nS2,6,03/03/2024 09:05,csv,P1,1,3,6,\"línea 1\nlínea 2\",\"a\rb\""_s;
        // nullopt and an empty string give the same cell, with no quotes, so the row ends in two
        // commas: one before each empty answer.
        QTest::newRow("absent answer is an empty cell")
            << QList<Survey> {csvSurvey(u"S1"_s, std::nullopt, u""_s)}
            << kHeadings + u"\r\nS1,6,03/03/2024 09:05,csv,P1,1,3,6,,"_s;
    }

    void text()
    {
        QFETCH(QList<Survey>, surveys);
        QFETCH(QString, expected);
        QCOMPARE(CsvExport::buildCsvText(surveys), expected);
    }

    void byteForms()
    {
        const QString text = CsvExport::buildCsvText({csvSurvey(u"S1"_s, u"ñandú"_s, u"x"_s)});
        // Saved: one byte per character, "ó" as 0xF3; shared: UTF-8, "ó" as two bytes; neither has a BOM.
        const QByteArray saved = CsvExport::savedFileBytes(text);
        QVERIFY(saved.startsWith("ID,ISI,Fecha Creaci\xF3n,Origen"));
        // Equal sizes hold only while each character takes one byte; in UTF-8 the "ó", "ñ" and "ú"
        // would make the bytes longer than the text.
        QCOMPARE(saved.size(), text.size());
        // The literal is split after \xF1 because a hex escape takes in as many hex digits as
        // follow, and the "a" of "and" is one.
        QVERIFY(saved.endsWith(",\xF1" "and\xFA,x"));
        const QByteArray shared = CsvExport::sharedFileBytes(text);
        QVERIFY(shared.startsWith("ID,ISI,Fecha Creaci\xC3\xB3n,Origen"));
        QCOMPARE(QString::fromUtf8(shared), text);

        // A character outside ISO-8859-1 turns the saved file into UTF-8 with a byte-order mark, losing nothing.
        const QString euro = CsvExport::buildCsvText({csvSurvey(u"S1"_s, u"5 € “caro”"_s, u"x"_s)});
        const QByteArray savedEuro = CsvExport::savedFileBytes(euro);
        QVERIFY(savedEuro.startsWith("\xEF\xBB\xBFID,ISI,Fecha Creaci\xC3\xB3n"));
        // The first three bytes are the byte-order mark, skipped here so that the rest can be
        // compared with the text itself.
        QCOMPARE(QString::fromUtf8(savedEuro.mid(3)), euro);
        QVERIFY(!CsvExport::sharedFileBytes(euro).startsWith("\xEF\xBB\xBF"));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"Curso 2024"_s << u"Curso 2024"_s;
        // Replacement is one for one: the nine characters of ../a/b:c* become nine, with both
        // leading dots and the slash giving the first three underscores.
        QTest::newRow("separators and wildcards") << u"../a/b:c*"_s << u"___a_b_c_"_s;
        QTest::newRow("every forbidden character") << u"a\\b?c\"d<e>f|g\th"_s << u"a_b_c_d_e_f_g_h"_s;
        QTest::newRow("leading dot, trailing dots and blanks") << u".oculto. ."_s << u"_oculto___"_s;
        // Reserved names get an underscore in front instead of being replaced, and are recognised
        // in lower case and, as the next row shows, before an extension. CONSULTA only begins like
        // one and stays as it is.
        QTest::newRow("reserved device") << u"con"_s << u"_con"_s;
        QTest::newRow("reserved device with extension") << u"LPT1.informe"_s << u"_LPT1.informe"_s;
        QTest::newRow("not reserved") << u"CONSULTA"_s << u"CONSULTA"_s;
        // Names with nothing usable left, whether empty, blank or made of dots, fall back to a
        // fixed word, so a file name never consists of its suffix alone.
        QTest::newRow("empty") << QString() << u"proyecto"_s;
        QTest::newRow("blanks only") << u"   "_s << u"proyecto"_s;
        QTest::newRow("dots only") << u".."_s << u"proyecto"_s;
        QTest::newRow("accents kept") << u"Evaluación ñ €"_s << u"Evaluación ñ €"_s;
    }

    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(safeFileName(name), expected);
        // The suffix is added to the cleaned name, so even the fallback gives a full name such as
        // proyecto_1700000000123.csv.
        QCOMPARE(CsvExport::proposedSaveName(name, 1700000000123), expected + u"_1700000000123.csv"_s);
        QCOMPARE(CsvExport::shareFileName(name), expected + u"_surveys.csv"_s);
    }

    void longNamesFitTheFileSystem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("300 two-byte letters") << QString(300, u'ñ');
        QTest::newRow("300 three-byte signs") << QString(300, u'€');
        // An emoji takes two QChars, so QString(count, char) cannot repeat it; thirty "x" are
        // replaced instead. The name has 200 + 30 * 4 = 320 bytes in UTF-8, which puts the cut
        // among the emoji.
        QTest::newRow("emoji, never split") << QString(200, u'a') + QString(30, u'x').replace(u"x"_s, u"🎉"_s);
        // The dot is byte 231 of the name. The 18 bytes of _1700000000123.csv leave 237 of the 255
        // for the name, so the cut falls close behind that dot.
        QTest::newRow("cut before a dot") << QString(230, u'a') + u". y más"_s + QString(100, u'b');
    }

    // Every file the program proposes a name for, cut with its suffix included.
    void longNamesFitTheFileSystem()
    {
        QFETCH(QString, name);
        Project project = sampleProject(name);
        QTemporaryDir folder;
        // Each proposed name with the end it keeps whole.
        const QList<std::pair<QString, QString>> proposed {
            {CsvExport::proposedSaveName(name, 1700000000123), u"_1700000000123.csv"_s},
            {CsvExport::shareFileName(name), u"_surveys.csv"_s},
            {PdfExport::proposedSaveName(project), u"_"_s + project.id + u".pdf"_s},
            {PdfExport::shareFileName(name), u"_surveys.pdf"_s},
            {XlsxExport::proposedSaveName(project), u"_"_s + project.id + u".xlsx"_s},
            {XlsxExport::shareFileName(name), u"_surveys.xlsx"_s},
        };
        for (const auto &[file, end] : proposed) {
            QVERIFY2(file.toUtf8().size() <= 255, qPrintable(file));
            QVERIFY(fileNameFitsSystem(file));
            // The 15 bytes of slack allow for a cut that has to step back to a whole character, up
            // to three bytes for an emoji.
            QVERIFY(file.toUtf8().size() >= 240); // cut at the limit, not far below it
            // A surrogate left without its other half cannot be encoded in UTF-8 and would come
            // back as a replacement character, making the two strings differ.
            QVERIFY(QString::fromUtf8(file.toUtf8()) == file); // no half character
            QVERIFY(name.startsWith(file.left(50)));
            QVERIFY2(file.endsWith(end), qPrintable(file));
            QVERIFY(!file.contains(u". "_s) || !file.endsWith(u"."_s));
            // Creating the file lets the real file system judge the name as well, not just the
            // byte count above.
            QFile written(QDir(folder.path()).filePath(file));
            QVERIFY2(written.open(QIODevice::WriteOnly), qPrintable(written.errorString()));
        }
        // A comparison's files are named without the projects' names.
        for (const QString &extension : {u"csv"_s, u"pdf"_s}) {
            const QString file = ComparisonReport::proposedSaveName(1700000000123, extension);
            QCOMPARE(file, u"comparacion_1700000000123."_s + extension);
            QFile written(QDir(folder.path()).filePath(file));
            QVERIFY2(written.open(QIODevice::WriteOnly), qPrintable(written.errorString()));
        }
    }

    void saveAndShareFromTheDialog()
    {
        GuiHarness h;
        QTemporaryDir outside;
        Project project = sampleProject(u"../a/b:c*"_s);
        h.projects->addProject(project);
        Survey survey = sampleSurvey(project.id);
        // The comma forces quotes and the "ó" tells the two encodings apart, so one answer serves
        // the checks of both the saved and the shared file.
        survey.openAnswer1 = u"Opinión, con coma"_s;
        h.surveys->addSurvey(survey);

        // Opens a fresh export each time, since a finished save or share closes its dialog. The
        // task handle goes away when the lambda returns, and the dialog must keep working without
        // it.
        const auto open = [&] {
            auto task = ReportExport::exportToCSV(h.app.get(), [] { return true; }, h.app->context(), project);
            return waitForExportDialog(h.app.get());
        };

        ExportDialog *dialog = open();
        QVERIFY(dialog);
        QStringList entries;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            entries << button->text();
        }
        QCOMPARE(entries, (QStringList {u"Compartir"_s, u"Guardar"_s, u"Cancelar"_s}));
        saveShot(h.app.get(), u"csv_export_dialog"_s);

        // Cancelling the save dialog writes nothing and keeps the export dialog.
        h.platform.nextSavePath.reset();
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_COMPARE(h.platform.saveDialogs, 1);
        QCOMPARE(h.platform.lastSaveTitle, u"Guardar CSV"_s);
        // The double underscore at the end is the one that replaced "*" followed by the one that
        // begins the suffix.
        QVERIFY(h.platform.lastSuggestedName.startsWith(u"___a_b_c__"_s));
        QVERIFY(h.platform.lastSuggestedName.endsWith(u".csv"_s));
        // Waits until the entry can be pressed again; the next save below reuses this same dialog.
        QTRY_VERIFY(dialog->findChild<QPushButton *>(u"saveEntry"_s)->isEnabled());
        QVERIFY(dialog->isOpen());
        QVERIFY(h.messages.isEmpty());

        // Saved: the Latin-1 bytes at the chosen path, a success message, the dialog closed.
        const QString saved = outside.filePath(u"out.csv"_s);
        h.platform.nextSavePath = saved;
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"CSV guardado exitosamente"_s));
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        // The window is no longer dimmed.
        const QImage window = h.app->grab().toImage();
        QCOMPARE(window.pixelColor(QPoint(4, window.height() / 2)), QColor(Qt::white));
        const QByteArray savedBytes = readAll(saved);
        QVERIFY(savedBytes.startsWith("ID,ISI,Fecha Creaci\xF3n,"));
        // The answer with a comma is quoted, and the comma after it leads to an empty last cell.
        // Nothing follows it, as the file has no final line break.
        QVERIFY(savedBytes.endsWith(",\"Opini\xF3n, con coma\","));

        // Shared twice: the same UTF-8 file in the documents folder, overwritten with the newer surveys.
        pressEntry(open(), u"shareEntry"_s);
        QTRY_COMPARE(h.platform.shares.size(), 1);
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        const QString shared = QDir(h.platform.documentsFolder()).filePath(u"___a_b_c__surveys.csv"_s);
        QCOMPARE(h.platform.shares.last().files, QStringList(shared));
        QCOMPARE(h.platform.shares.last().text, u"Exportación CSV: ../a/b:c*"_s);
        QCOMPARE(h.platform.shares.last().subject, u"Encuestas del proyecto"_s);
        // One survey gives one CR LF, the one between headings and row. After a second survey is
        // added, the same file must hold two, which shows that it was written anew and not left as
        // it was.
        QCOMPARE(readAll(shared).count("\r\n"), 1);
        h.surveys->addSurvey(sampleSurvey(project.id));
        pressEntry(open(), u"shareEntry"_s);
        QTRY_COMPARE(h.platform.shares.size(), 2);
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        const QByteArray sharedBytes = readAll(shared);
        QCOMPARE(sharedBytes.count("\r\n"), 2);
        QVERIFY(sharedBytes.startsWith("ID,ISI,Fecha Creaci\xC3\xB3n,"));
        // The shared name carries no time stamp, unlike the saved one, so a second share replaces
        // the file and the folder still holds a single CSV.
        QCOMPARE(QDir(h.platform.documentsFolder()).entryList({u"*.csv"_s}, QDir::Files),
                 QStringList(u"___a_b_c__surveys.csv"_s));

        // A failed save says so on red and keeps the dialog; Escape closes it.
        dialog = open();
        // The folder does not exist, so opening the file for writing fails.
        h.platform.nextSavePath = outside.filePath(u"no/such/folder/x.csv"_s);
        pressEntry(dialog, u"saveEntry"_s);
        // The success message from the first save is still in the list. Asking for more than one
        // message keeps the check from passing before the error arrives.
        QTRY_VERIFY(h.messages.size() > 1 && h.messages.last().startsWith(u"Error al guardar: Exception: "_s));
        QVERIFY(dialog->isOpen());
        QTRY_VERIFY(dialog->findChild<QPushButton *>(u"saveEntry"_s)->isEnabled());
        QTest::keyClick(dialog->findChild<QPushButton *>(u"saveEntry"_s), Qt::Key_Escape);
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());

        // A click outside the panel closes it; a click inside does not.
        dialog = open();
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->panelGeometry().topLeft() + QPoint(4, 4));
        // That something does not happen cannot be polled for, so a wrong close is given 50 ms to
        // show itself before the check.
        QTest::qWait(50);
        QVERIFY(dialog->isOpen());
        // Four pixels from the dialog's right edge and halfway down lies beside the panel, though
        // still on the dialog widget, which receives both clicks.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(dialog->width() - 4, dialog->height() / 2));
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
    }

    void shareWithNothingToTakeItSaysWhereTheFileIs()
    {
        GuiHarness h;
        const Project project = sampleProject(u"Curso"_s);
        h.projects->addProject(project);
        h.surveys->addSurvey(sampleSurvey(project.id));
        // The platform will report that nothing took the share. The file is written all the same,
        // and the user must be told its name.
        h.platform.shareTaken = false;

        auto task = ReportExport::exportToCSV(h.app.get(), [] { return true; }, h.app->context(), project);
        pressEntry(waitForExportDialog(h.app.get()), u"shareEntry"_s);
        QTRY_COMPARE(h.messages, QStringList(u"Archivo guardado en Documentos: Curso_surveys.csv"_s));
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        QVERIFY(QFileInfo::exists(QDir(h.platform.documentsFolder()).filePath(u"Curso_surveys.csv"_s)));
        // The message is on screen, in the bar at the window's foot.
        auto *bar = h.app->findChild<MessageBar *>();
        QTRY_VERIFY(bar->isShowing() && bar->isVisible());
        QCOMPARE(bar->currentText(), u"Archivo guardado en Documentos: Curso_surveys.csv"_s);
    }

    // The surveys are read on a worker, whose connection waits for a file held elsewhere far longer than the
    // window's own would: the window goes on meanwhile, and the export then holds every survey, not none.
    void readWaitsOffTheWindowForAHeldFile()
    {
        GuiHarness h;
        QTemporaryDir outside;
        const Project project = sampleProject(u"Curso"_s);
        h.projects->addProject(project);
        for (int i = 0; i < 3; ++i) {
            h.surveys->addSurvey(sampleSurvey(project.id));
        }
        // Lets events queued by the inserts run before the file is locked, so they do not meet the
        // lock.
        QTest::qWait(50);
        std::unique_ptr<SQLite::Database> other = holdFile();
        auto task = ReportExport::exportToCSV(h.app.get(), [] { return true; }, h.app->context(), project);
        // Twice the window's own timeout: a reading that gave up as early as the window's
        // connection does would by now have shown a dialog or an error. The event loop keeps
        // running throughout.
        QTest::qWait(2 * DatabaseHelper::kWindowBusyTimeoutMs);
        QVERIFY(!h.app->findChild<ExportDialog *>());
        QVERIFY(h.messages.isEmpty());
        other->exec("COMMIT");

        ExportDialog *dialog = waitForExportDialog(h.app.get());
        QVERIFY(dialog);
        const QString saved = outside.filePath(u"out.csv"_s);
        h.platform.nextSavePath = saved;
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"CSV guardado exitosamente"_s));
        // Three surveys were added, so three row breaks; an export that took the held file for an
        // empty one would have none.
        QCOMPARE(readAll(saved).count("\r\n"), 3);
    }

    // The screen, or the whole window, going away while the surveys are read leaves nothing behind: no dialog
    // over another screen, no message, no crash.
    void leavingWhileReadingShowsNothing_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("screen left") << false;
        QTest::newRow("window closed") << true;
    }

    void leavingWhileReadingShowsNothing()
    {
        QFETCH(bool, closeWindow);
        GuiHarness h;
        const Project project = sampleProject(u"Curso"_s);
        h.projects->addProject(project);
        h.surveys->addSurvey(sampleSurvey(project.id));
        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        // The QPointer turns null when the screen is destroyed. The test waits on that, and the
        // export asks the same thing through its callback.
        QPointer<ProjectDetailScreen> screen = h.top<ProjectDetailScreen>();
        QVERIFY(screen);
        QTest::qWait(50);
        // With the file held, the reading cannot finish before the screen or the window is gone,
        // so the order of events does not depend on timing.
        std::unique_ptr<SQLite::Database> other = holdFile();
        QPointer<QWidget> window = screen->window();
        auto task = ReportExport::exportToCSV(window, [screen] { return !screen.isNull(); }, h.app->context(), project);
        if (closeWindow) {
            h.app.reset();
        } else {
            h.navigator()->pop();
        }
        // The screen must really be destroyed before the lock is released, otherwise the result
        // could still arrive while its callback answers true.
        QTRY_VERIFY(!screen);
        other->exec("COMMIT");

        // The task has to end by itself even though nobody is left to show its result to.
        QTRY_VERIFY(task.isReady());
        // Leaves time for a progress dialog scheduled before the departure to appear, if it was
        // not called off.
        QTest::qWait(2 * BackgroundJob::kProgressDelayMs);
        // Goes through the application's top-level widgets, because in the closed-window case
        // h.app is already null and cannot be searched.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            QVERIFY(widget->findChildren<ExportDialog *>().isEmpty());
            QVERIFY(widget->findChildren<QProgressDialog *>().isEmpty());
        }
        QVERIFY(h.messages.isEmpty());
        QCOMPARE(bool(h.app), !closeWindow);
    }
};

// The tests create widgets, so they need the main that sets up a QApplication. The moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCsvExport)
#include "tst_csv_export.moc"
