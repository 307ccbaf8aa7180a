/*
 * Runs CSV files through the import and checks the summary, the surveys stored and the Spanish
 * message built from them. Most tests write a file under the scratch platform's root, import it
 * into m_project and read the surveys back from the database; the last one goes through the menus
 * and a faked file picker instead. A file that cannot be used at all ends in a Failure, while a
 * bad row is counted in the summary and the rest goes on. The scratch database and its project are
 * made anew for each test and data row, so counts start from zero.
 */
#include "core/failure.h"
#include "services/google_sheets_service.h"
#include "services/import_progress.h"
#include "services/response_file.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/scratch_database.h"
#include "ui/projects/home_screen.h"
#include "ui/projects/project_detail_screen.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The same three responses as a spreadsheet may save them; placeholders stand for the separator (|) and
// the row end (~).
const QString kResponses = u"Marca temporal|¿Es factible, a su juicio?|¿Es viable?|¿Qué calidad tiene?|¿Qué vale?|"
                           u"¿Qué mejorar?~"
                           u"5/03/2024 9:05:07|Sí|No sé|Muy buena|\"Me gustó| mucho\"|Más práctica~"
                           u"15/03/2024 10:23|NO SÉ|si|Me es indiferente|\"Ñandú, acción y café\"|\"dijo \"\"no\"\"\"~"
                           u"16/03/2024 08:00:00|No|No|No tiene ninguna calidad|€ y “comillas”|~"_s;

// The separator also replaces the mark inside the quoted "Me gustó| mucho", so that cell holds the
// file's own separator and reads correctly only if quotes are honoured. With a comma, the unquoted
// heading "¿Es factible, a su juicio?" splits too: seven heading cells stand over rows of six.
QString written(QChar separator, const QString &rowEnd)
{
    QString text = kResponses;
    return text.replace(u'|', separator).replace(u'~', rowEnd);
}

// Covers just what kResponses needs: characters below 0x100 keep their code as the byte, and the
// euro sign and the curly quotes get their Windows-1252 bytes. Another character stops the run, so
// a new sample text cannot be silently garbled.
QByteArray windows1252(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        if (c == u'€') {
            bytes += '\x80';
        } else if (c == u'“') {
            bytes += '\x93';
        } else if (c == u'”') {
            bytes += '\x94';
        } else {
            if (c.unicode() >= 0x100) {
                qFatal("not in the test's code page");
            }
            bytes += char(c.unicode());
        }
    }
    return bytes;
}

QByteArray utf16le(const QString &text)
{
    // The FF FE mark announces little-endian text. The code units are then copied as they lie in
    // memory, two bytes each, which agrees with the mark on a little-endian host.
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

// Importing responses from a CSV file the user picked: the spreadsheets' variants, the rows that cannot be
// read, the files that are not response files, and the message that tells what happened.
class TestFileImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_store;
    Project m_project;

    // Opening for writing empties an existing file, so a test may reuse a name. The file is closed
    // when the function returns, before an import opens the path. QVERIFY cannot be used in a
    // function that returns a value, hence qFatal.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_store->platform.root()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write the test file");
        }
        return path;
    }

    // A Failure raised by the import comes out of this call as an exception; failureOf relies on
    // that.
    ImportSummary import(const QString &path)
    {
        return runSync(GoogleSheetsService::importSurveysFromFile(path, m_project.id));
    }

    // The failure's message, or an empty text when the import succeeded.
    QString failureOf(const QString &path)
    {
        try {
            import(path);
        } catch (const Failure &failure) {
            return failure.message();
        }
        return {};
    }

    // Sorted by time stamp, so tests can address surveys by index whatever order the database
    // returns them in.
    QList<Survey> stored()
    {
        QList<Survey> surveys = DatabaseHelper::instance().getSurveysByProject(m_project.id);
        std::sort(surveys.begin(), surveys.end(), [](const Survey &a, const Survey &b) { return a.createdAt < b.createdAt; });
        return surveys;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row. The database has to
    // exist before the project is inserted, and the surveys imported later refer to that project's
    // id.
    void init()
    {
        m_store = std::make_unique<ScratchDatabase>();
        m_project = sampleProject(u"Curso"_s);
        DatabaseHelper::instance().insertProject(m_project);
    }

    void cleanup()
    {
        // Without this the old database would still be alive while init() builds the next one,
        // because make_unique finishes before the assignment destroys the previous object.
        m_store.reset();
    }

    void spreadsheetVariants_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pieceBytes");
        // Five files, each read once with the normal piece size and three times with tiny ones,
        // give 20 data rows.
        const QList<std::pair<const char *, QByteArray>> files {
            {"comma, UTF-8, CR LF", written(u',', u"\r\n"_s).toUtf8()},
            {"semicolon, UTF-8 with BOM, LF", "\xEF\xBB\xBF" + written(u';', u"\n"_s).toUtf8()},
            {"semicolon, Windows-1252, CR LF", windows1252(written(u';', u"\r\n"_s))},
            {"comma, Windows-1252, CR", windows1252(written(u',', u"\r"_s))},
            {"tab, UTF-16 with BOM, CR LF", utf16le(written(u'\t', u"\r\n"_s))},
        };
        for (const auto &[name, bytes] : files) {
            QTest::newRow(name) << bytes << int(ResponseFile::kPieceBytes);
            // One byte at a time parts each multi-byte character and each CR LF. Three and seven
            // are odd, so in UTF-16 the cuts also fall in the middle of a code unit.
            for (const int pieceBytes : {1, 3, 7}) {
                QTest::addRow("%s, pieces of %d bytes", name, pieceBytes) << bytes << pieceBytes;
            }
        }
    }

    void spreadsheetVariants()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pieceBytes);
        // A large file is read a few megabytes at a time: pieces that end inside a character, a quoted cell or a
        // row end read as the whole file does.
        ResponseFile::setPieceBytes(pieceBytes);
        // The piece size is shared by all imports, and a failing QCOMPARE returns at once. The
        // guard puts the normal size back on that way out too, so later rows are not affected.
        const auto restore = qScopeGuard([] { ResponseFile::setPieceBytes(ResponseFile::kPieceBytes); });
        const ImportSummary summary = import(writeFile(u"encuestas.csv"_s, bytes));
        QCOMPARE(summary.added, 3);
        QCOMPARE(summary.unreadable, 0);
        const QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 3);
        // The day comes first: 5/03/2024 is 5 March. The second stamp, 10:23, has no seconds and
        // gets zero.
        QCOMPARE(surveys[0].createdAt.toIsoString(), u"2024-03-05T09:05:07.000"_s);
        QCOMPARE(surveys[1].createdAt.toIsoString(), u"2024-03-15T10:23:00.000"_s);
        // "NO SÉ", "si" and "Me es indiferente" become 2, 1 and 3, so neither capitals nor a
        // missing accent stop an answer from being recognised.
        QCOMPARE((QList<int> {surveys[1].question1, surveys[1].question2, surveys[1].question3}),
                 (QList<int> {2, 1, 3}));
        // The quoted cell contains whatever separator the variant uses, so the expected text is
        // built from the detected one.
        const QChar separator = CsvReader::detectSeparator(ResponseFile::decodeText(bytes));
        QCOMPARE(surveys[0].openAnswer1, u"Me gustó"_s + separator + u" mucho"_s);
        QCOMPARE(surveys[1].openAnswer1, u"Ñandú, acción y café"_s);
        // A doubled quote inside a quoted cell stands for one quote.
        QCOMPARE(surveys[1].openAnswer2, u"dijo \"no\""_s);
        QCOMPARE(surveys[2].openAnswer1, u"€ y “comillas”"_s);
        QCOMPARE(surveys[2].openAnswer2, QString());
        for (const Survey &s : surveys) {
            QCOMPARE(s.origin, u"csv"_s);
        }
    }

    // A long import tells how much of the file is read: shares that only grow, up to the whole, before storing.
    void progressFollowsTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("UTF-8") << written(u',', u"\r\n"_s).toUtf8();
        QTest::addRow("Windows-1252") << windows1252(written(u';', u"\r\n"_s));
        QTest::addRow("UTF-16") << utf16le(written(u'\t', u"\r\n"_s));
    }

    void progressFollowsTheFile()
    {
        QFETCH(QByteArray, bytes);
        // The sample is a few hundred bytes long; pieces of 16 make it take many reads and so
        // report several shares.
        ResponseFile::setPieceBytes(16);
        const auto restore = qScopeGuard([] { ResponseFile::setPieceBytes(ResponseFile::kPieceBytes); });
        ImportProgress progress;
        QStringList steps;
        QMutex guard;
        // With a direct connection the lambda runs in the thread that emits, which need not be
        // this one, so the list is guarded by a mutex. It also needs no event loop to deliver the
        // texts before the checks below.
        connect(&progress, &ImportProgress::changed, &progress, [&](const QString &text) {
            const QMutexLocker locked(&guard);
            steps << text;
        }, Qt::DirectConnection);
        const ImportSummary summary = runSync(
            GoogleSheetsService::importSurveysFromFile(writeFile(u"encuestas.csv"_s, bytes), m_project.id, &progress));
        QCOMPARE(summary.added, 3);
        const QMutexLocker locked(&guard);
        // Four is the least that shows progress: the opening text, one partial share, 100 % and
        // the storing step.
        QVERIFY2(steps.size() >= 4, qPrintable(steps.join(u" | "_s)));
        QCOMPARE(steps.first(), u"Leyendo el archivo…"_s);
        QCOMPARE(steps.last(), u"Guardando 3 respuestas nuevas…"_s);
        QCOMPARE(steps[steps.size() - 2], u"Leyendo el archivo: 100 %"_s);
        static const QRegularExpression share(u"^Leyendo el archivo: (\\d+) %$"_s);
        // Starting below zero lets the first share be 0 %. The comparison is strict, so reporting
        // the same share twice fails as well.
        int last = -1;
        // Leaves out the opening text and the storing step: of six entries, those at index 1 to 4
        // are checked.
        for (const QString &step : steps.mid(1, steps.size() - 2)) {
            const QRegularExpressionMatch match = share.match(step);
            QVERIFY2(match.hasMatch(), qPrintable(step));
            QVERIFY2(match.captured(1).toInt() > last, qPrintable(steps.join(u" | "_s)));
            last = match.captured(1).toInt();
        }
    }

    // Rows that cannot be read are skipped and counted; the rest is stored, and a second import of the same
    // file finds nothing new.
    void unreadableRowsAreSkipped()
    {
        // Rows are numbered from the heading as 1, so "ayer" is row 3. It is unreadable, as are
        // "Quizás", the row of three cells and the two-digit year. The row of bare separators and
        // the empty line are not counted, which leaves 6 data rows: 2 added and 4 unreadable.
        const QByteArray file = "Marca;P1;P2;P3;A1;A2\n"
                                "1/01/2024 0:00;Sí;Sí;Muy buena;a;b\n"
                                "ayer;Sí;Sí;Muy buena;a;b\n"
                                "2/01/2024 0:00;Quizás;Sí;Muy buena;a;b\n"
                                ";;;;;\n"
                                "3/01/2024 0:00;Sí;No\n"
                                "4/01/24 0:00;Sí;Sí;Muy buena;a;b\n"
                                "5/01/2024 0:00;No;No;Muy buena;c\n"
                                "\n";
        const QString path = writeFile(u"encuestas.csv"_s, file);
        ImportSummary summary = import(path);
        QCOMPARE(summary.dataRows, 6);
        QCOMPARE(summary.added, 2);
        QCOMPARE(summary.unreadable, 4);
        QCOMPARE(summary.firstUnreadableRow, 3);
        QCOMPARE(ResponseFile::outcomeMessage(summary, u"encuestas.csv"_s),
                 u"Se importaron 2 respuestas de encuestas.csv; 4 filas no se pudieron leer (la primera: fila 3, "
                 u"fecha no válida)"_s);
        QCOMPARE(stored().size(), 2);
        // The row of five cells is accepted; its absent second open answer is stored as empty.
        QCOMPARE(stored()[1].openAnswer2, QString());

        summary = import(path);
        QCOMPARE(summary.added, 0);
        // The two stored responses are recognised as known, while the four bad rows are reported
        // again.
        QCOMPARE(summary.known, 2);
        QCOMPARE(ResponseFile::outcomeMessage(summary, u"encuestas.csv"_s),
                 u"No hay respuestas nuevas en encuestas.csv; 4 filas no se pudieron leer (la primera: fila 3, "
                 u"fecha no válida)"_s);
        QCOMPARE(stored().size(), 2);
    }

    void skipReasons_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("reason");
        QTest::newRow("time stamp") << QByteArray("1/1/24 0:00,Sí,Sí,Muy buena,a,b") << u"fecha no válida"_s;
        QTest::newRow("answer") << QByteArray("1/1/2024 0:00,Sí,Quizás,Muy buena,a,b")
                                << u"respuesta no válida: Quizás"_s;
        // Four cells are too few; five are enough, as unreadableRowsAreSkipped shows.
        QTest::newRow("columns") << QByteArray("1/1/2024 0:00,Sí,Sí,Muy buena") << u"faltan columnas"_s;
        // A day the month does not have is no date in a file (the published sheet carries it into March).
        QTest::newRow("31 February") << QByteArray("31/02/2024 10:00,Sí,Sí,Muy buena,a,b") << u"fecha no válida"_s;
        QTest::newRow("hour 24") << QByteArray("1/3/2024 24:00,Sí,Sí,Muy buena,a,b") << u"fecha no válida"_s;
        QTest::newRow("empty answer") << QByteArray("1/1/2024 0:00,Sí,,Muy buena,a,b")
                                      << u"respuesta no válida: (vacía)"_s;
        // The length is given because the constructor would otherwise stop at the NUL. The row
        // would then end after "a" with five cells and count as readable. The 37 are bytes, with í
        // taking two.
        QTest::newRow("NUL in an answer") << QByteArray("1/1/2024 0:00,Sí,Sí,Muy buena,a\0b,c", 37)
                                          << u"contiene un carácter nulo"_s;
    }

    void skipReasons()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, reason);
        // The good row 2 is needed: with no readable row the import would fail instead of
        // returning a summary. The row under test is therefore row 3.
        const QString path =
            writeFile(u"f.csv"_s, "Marca,P1,P2,P3,A1,A2\r\n2/1/2024 0:00,Sí,Sí,Muy buena,a,b\r\n" + row + "\r\n");
        const ImportSummary summary = import(path);
        QCOMPARE(summary.added, 1);
        QCOMPARE(summary.firstUnreadableRow, 3);
        QCOMPARE(summary.firstUnreadableReason, reason);
    }

    void filesThatStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << u"El archivo está vacío"_s;
        QTest::newRow("blank lines and a BOM") << QByteArray("\xEF\xBB\xBF\r\n \r\n") << u"El archivo está vacío"_s;
        // A0 on its own is not valid UTF-8. Read as Windows-1252 it is a no-break space, which
        // counts as blank.
        QTest::newRow("blank in Windows-1252") << QByteArray(" \xA0\r\n\t") << u"El archivo está vacío"_s;
        QTest::newRow("too few columns") << QByteArray("Marca,P1,P2\r\n1/1/2024 0:00,Sí,Sí\r\n")
                                         << u"El archivo no tiene las columnas esperadas: marca temporal, las tres "
                                            u"respuestas cerradas y las dos abiertas, en ese orden"_s;
        // Five columns pass the column check, so the failure comes from the row: "01J0" is no
        // date. With a single data row the message uses its singular form.
        QTest::newRow("no row readable") << QByteArray("ID,ISI,Fecha,Origen,Proyecto\r\n01J0,3,x,local,p\r\n")
                                         << u"No se pudo leer la única fila de respuestas (fila 2, fecha no válida)"_s;
    }

    void filesThatStoreNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(failureOf(writeFile(u"f.csv"_s, bytes)), message);
        QVERIFY(stored().isEmpty());
    }

    void oversizedAndMissingFiles()
    {
        const QString path = writeFile(u"grande.csv"_s, "Marca,P1,P2,P3,A1,A2\r\n");
        QFile file(path);
        // Growing the file by resize spares the test from writing a gigabyte of data; one byte
        // over the limit is enough to be refused.
        QVERIFY(file.resize(ResponseFile::kMaxBytes + 1));
        QCOMPARE(failureOf(path), u"El archivo es demasiado grande (más de 1 GB)"_s);
        // The message names the file without its folder.
        QCOMPARE(failureOf(QDir(m_store->platform.root()).filePath(u"no_existe.csv"_s)),
                 u"No se encontró el archivo no_existe.csv"_s);
        QVERIFY(stored().isEmpty());
    }

    void headingOnlyAndSingularMessages()
    {
        // A heading without rows is no failure: the import returns a summary and the message says
        // there are no responses.
        ImportSummary summary = import(writeFile(u"f.csv"_s, "Marca,P1,P2,P3,A1,A2\r\n"));
        QCOMPARE(ResponseFile::outcomeMessage(summary, u"f.csv"_s), u"No hay respuestas en f.csv"_s);
        // A date without a time is unreadable. With one bad row the message drops "la primera",
        // since there is no other to tell it from.
        summary = import(writeFile(u"f.csv"_s, "Marca,P1,P2,P3,A1,A2\r\n1/1/2024 0:00,Sí,Sí,Muy buena,a,b\r\n"
                                               "1/1/2024,Sí,Sí,Muy buena,a,b\r\n"));
        QCOMPARE(ResponseFile::outcomeMessage(summary, u"f.csv"_s),
                 u"Se importó 1 respuesta de f.csv; 1 fila no se pudo leer (fila 3, fecha no válida)"_s);
    }

    // The entries of the home row menu and of the project screen's menu: the file picked, the outcome in the
    // message bar, the list showing the new surveys.
    void fromTheMenus()
    {
        GuiHarness h;
        const Project project = sampleProject(u"Taller"_s);
        h.projects->addProject(project);
        const QByteArray heading = "Marca;P1;P2;P3;A1;A2\r\n";
        const QString first = writeFile(u"respuestas.csv"_s, heading + "1/01/2024 0:00;Sí;Sí;Muy buena;a;b\r\n"
                                                                         "ayer;Sí;Sí;Muy buena;a;b\r\n");
        auto *home = h.top<HomeScreen>();
        QVERIFY(home);
        QMenu *rowMenu = home->buildRowMenu(project);
        h.platform.nextOpenFile = first;
        rowMenu->findChild<QAction *>(u"importFileAction"_s)->trigger();
        // The import goes on after trigger() returns, so the test polls for its message. The list
        // of messages is never emptied, so the expected size grows by one with each outcome.
        QTRY_COMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages.last(), u"Se importó 1 respuesta de respuestas.csv; 1 fila no se pudo leer (fila 3, "
                                    u"fecha no válida)"_s);
        QVERIFY(h.platform.lastOpenFilter.contains(u"*.csv"_s));
        delete rowMenu;

        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        auto *screen = h.top<ProjectDetailScreen>();
        QVERIFY(screen);
        auto *list = screen->findChild<QAbstractItemView *>(u"surveyList"_s);
        // The one survey stored from the home menu shows up here, so both screens work on the same
        // data.
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QMenu *menu = h.app->findChild<QToolButton *>(u"projectMenuButton"_s)->menu();
        QAction *import = menu->findChild<QAction *>(u"importFileAction"_s);

        // The same file again: nothing new.
        import->trigger();
        // The faked picker keeps its last answer, so respuestas.csv is chosen again without being
        // set.
        QTRY_COMPARE(h.messages.size(), 2);
        QVERIFY(h.messages.last().startsWith(u"No hay respuestas nuevas en respuestas.csv; 1 fila"_s));

        // A grown file: the list shows the new surveys.
        h.platform.nextOpenFile = writeFile(u"mas.csv"_s, heading + "1/01/2024 0:00;Sí;Sí;Muy buena;a;b\r\n"
                                                                     "2/01/2024 0:00;No;No;Muy buena;c;d\r\n"
                                                                     "3/01/2024 0:00;Sí;No sé;Muy buena;e;f\r\n");
        import->trigger();
        // The first row repeats the survey already stored, so two of the three are new and the
        // list grows from 1 to 3.
        QTRY_COMPARE(h.messages.size(), 3);
        QCOMPARE(h.messages.last(), u"Se importaron 2 respuestas de mas.csv"_s);
        QTRY_COMPARE(list->model()->rowCount(), 3);

        // A failure is said as such; a cancelled picker does nothing.
        h.platform.nextOpenFile = writeFile(u"vacio.csv"_s, {});
        import->trigger();
        QTRY_COMPARE(h.messages.size(), 4);
        // The bar puts "Error: Exception: " before the failure's own text, the same text that
        // filesThatStoreNothing expects bare.
        QCOMPARE(h.messages.last(), u"Error: Exception: El archivo está vacío"_s);
        // Cancelling leaves no message to wait for, so the count of opened dialogs tells that the
        // action really ran.
        const int dialogs = h.platform.openDialogs;
        h.platform.nextOpenFile.reset();
        import->trigger();
        QTRY_COMPARE(h.platform.openDialogs, dialogs + 1);
        // Gives a message that should not come the time to appear; checking at once could pass too
        // early.
        QTest::qWait(50);
        QCOMPARE(h.messages.size(), 4);
        QCOMPARE(list->model()->rowCount(), 3);
    }
};

// The menus and screens are widgets and need the full application object, which the guiless main
// does not create.
QTEST_MAIN(TestFileImport)
#include "tst_file_import.moc"
