/*
 * Checks the command line at two levels. The table tests hand argument lists to
 * CommandLine::parse() within the test process and compare the action, exit status and text. The
 * last test starts the built program without any display settings and checks what reaches each
 * output stream. In both, help and version end with status 0 and a wrong option with 2.
 */
#include "build_settings.h"
#include "ui/app/command_line.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The command line is read before the application object exists: help, version, and wrong options.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Run rows have no text to look for: an empty textHas is contained in any text, so parse()
    // then checks only the action and the status.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("textHas");

        const auto run = CommandLine::Action::Run;
        const auto help = CommandLine::Action::ShowHelp;
        const auto version = CommandLine::Action::ShowVersion;
        const auto fail = CommandLine::Action::Fail;
        QTest::newRow("nothing") << QStringList{} << run << 0 << QString();
        QTest::newRow("--help") << QStringList{u"--help"_s} << help << 0 << u"Uso: tamsel [opciones]"_s;
        QTest::newRow("-h") << QStringList{u"-h"_s} << help << 0 << u"-v, --version"_s;
        QTest::newRow("--version") << QStringList{u"--version"_s} << version << 0 << u"tamsel "_s;
        QTest::newRow("-v") << QStringList{u"-v"_s} << version << 0 << u"tamsel "_s;
        // "offscreen" must be taken as the value of "-platform"; otherwise it would be refused as
        // a stray argument before "--help" is reached.
        QTest::newRow("help after toolkit option")
            << QStringList{u"-platform"_s, u"offscreen"_s, u"--help"_s} << help << 0 << u"Opciones:"_s;
        QTest::newRow("unknown long") << QStringList{u"--verbose"_s} << fail << 2
                                      << u"opción desconocida «--verbose»"_s;
        QTest::newRow("unknown short") << QStringList{u"-x"_s} << fail << 2 << u"Pruebe «tamsel --help»"_s;
        // The unknown option comes first and decides the result, although help is asked for after
        // it.
        QTest::newRow("unknown before help")
            << QStringList{u"--bogus"_s, u"--help"_s} << fail << 2 << u"opción desconocida «--bogus»"_s;
        QTest::newRow("help with a value") << QStringList{u"--help=yes"_s} << fail << 2 << u"«--help=yes»"_s;
        QTest::newRow("file argument") << QStringList{u"datos.db"_s} << fail << 2
                                       << u"argumento inesperado «datos.db»"_s;
        QTest::newRow("lone dash") << QStringList{u"-"_s} << fail << 2 << u"argumento inesperado «-»"_s;
        // Covers the three accepted forms: a value as the next argument, a value after "=", and a
        // flag without one.
        QTest::newRow("toolkit option with value")
            << QStringList{u"-platform"_s, u"offscreen"_s, u"--style=Fusion"_s, u"-reverse"_s} << run << 0 << QString();
        QTest::newRow("session restore") << QStringList{u"-session"_s, u"10abc_123"_s} << run << 0 << QString();
        // Nothing follows the option, so its value is missing and the line is refused.
        QTest::newRow("toolkit option without value") << QStringList{u"-platform"_s} << fail << 2
                                                      << u"la opción «-platform» necesita un valor"_s;
        QTest::newRow("toolkit flag with value") << QStringList{u"-reverse=1"_s} << fail << 2 << u"«-reverse=1»"_s;
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(int, exitCode);
        QFETCH(QString, textHas);

        // parse() expects the program's path as the first element, as in argv; without it the
        // first option would stand in that place. The help text still says "tamsel", not this
        // path.
        arguments.prepend(u"/usr/bin/tamsel"_s);
        const CommandLine line = CommandLine::parse(arguments);
        QCOMPARE(line.action(), action);
        QCOMPARE(line.exitCode(), exitCode);
        QVERIFY2(line.text().contains(textHas), qPrintable(line.text()));
        // Text meant for printing has to end its line; a normal run is exempt.
        if (action != CommandLine::Action::Run) {
            QVERIFY(line.text().endsWith(u'\n'));
        }
    }

    void versionComesFromTheBuild()
    {
        const CommandLine line = CommandLine::parse(QStringList{u"tamsel"_s, u"--version"_s});
        QCOMPARE(line.text(), u"tamsel "_s + QString::fromUtf16(BuildSettings::kVersion) + u'\n');
        // The anchors allow just three numbers with dots, such as 1.12.0; a suffix as in
        // 1.12.0-beta would fail.
        QVERIFY(QString::fromUtf16(BuildSettings::kVersion).contains(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s)));
    }

    // The real program answers before it needs a display, and says which stream and status it answered with.
    void programWithoutDisplay_data()
    {
        // Here an empty out or err means that the stream must stay empty, unlike textHas above.
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << u"--help"_s << 0 << u"Uso: tamsel [opciones]"_s << QString();
        QTest::newRow("version") << u"--version"_s << 0 << u"tamsel "_s + QString::fromUtf16(BuildSettings::kVersion)
                                 << QString();
        QTest::newRow("unknown") << u"--nada"_s << 2 << QString() << u"tamsel: opción desconocida «--nada»"_s;
    }

    void programWithoutDisplay()
    {
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a test run with it set to "offscreen" would pass it on and
        // hide a program that needs a display.
        for (const auto &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s}) {
            environment.remove(name);
        }
        // A UTF-8 locale, as the output is decoded as UTF-8 below and the messages hold accents
        // and «».
        environment.insert(u"LANG"_s, u"C.UTF-8"_s);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TAMSEL_EXECUTABLE), {argument});
        // Also false when the program could not be started, not only after 30 seconds.
        QVERIFY(program.waitForFinished(30000));
        // Checked before the status, since an exit code means something only after a normal exit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(program.readAllStandardError());
        // Only the beginning is compared, so the help text may grow after its first line.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
    }
};

// Without a GUI application object, so the test itself can run where there is no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
