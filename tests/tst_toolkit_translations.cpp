/*
 * Copies one real Qt catalogue under different file names into temporary folders, and checks which
 * names and folders ToolkitTranslations accepts and what the installed texts and locale then say.
 * initTestCase finds the catalogue path that the copying tests share, and its skip ends the whole
 * run when there is none. Translators and the default locale belong to the whole process, so
 * cleanup removes the translators after each test, while the locale test puts the default back
 * itself.
 */
#include "ui/app/toolkit_translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QDate>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;

// Spanish toolkit texts from whichever catalogue a deployment carries.
class TestToolkitTranslations : public QObject
{
    Q_OBJECT

    QString m_toolkitCatalogue;

private Q_SLOTS:
    void initTestCase()
    {
        // Qt's own translations folder wins over the one beside the executable, because the loop
        // stops at the first hit.
        for (const QString &folder : QStringList {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                                  QCoreApplication::applicationDirPath() + u"/translations"_s}) {
            if (QFile::exists(folder + u"/qtbase_es.qm"_s)) {
                m_toolkitCatalogue = folder + u"/qtbase_es.qm"_s;
                break;
            }
        }
        if (m_toolkitCatalogue.isEmpty()) {
            QSKIP("Qt's Spanish translations are not installed (scripts/install-deps installs them)");
        }
    }

    void cleanup()
    {
        // A translator left from an earlier row would still answer in Spanish in the rows that
        // expect the English source text.
        for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    void loadsFromTheFolder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("loads");
        // The Windows deployment tool merges the catalogues into one qt_es.qm and leaves no qtbase_es.qm.
        QTest::newRow("merged catalogue only") << QStringList {u"qt_es.qm"_s} << true;
        QTest::newRow("toolkit catalogue only") << QStringList {u"qtbase_es.qm"_s} << true;
        QTest::newRow("another language only") << QStringList {u"qt_fr.qm"_s, u"qtbase_fr.qm"_s} << false;
        QTest::newRow("empty folder") << QStringList {} << false;
    }

    void loadsFromTheFolder()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &file : files) {
            // The content is Spanish even under the name qtbase_fr.qm, so a wrongly accepted name
            // would show up as "Ver en:".
            QVERIFY(QFile::copy(m_toolkitCatalogue, dir.filePath(file)));
        }
        QCOMPARE(ToolkitTranslations::installFrom(*QCoreApplication::instance(), {dir.path()}), loads);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), loads ? u"Ver en:"_s : u"Look in:"_s);
    }

    // Whatever the system's locale, the toolkit words dates, calendars and file types in Spanish.
    void spanishWhateverTheSystemLocale()
    {
        // Starting from US English, whose week begins on Sunday, makes the Spanish name and the
        // Monday below prove that install changed the default.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ToolkitTranslations::install(*QCoreApplication::instance());
        // A default-built QLocale keeps the default of this moment. The reset comes before the
        // comparisons because a failing QCOMPARE leaves the function at once.
        const QLocale locale;
        QLocale::setDefault(QLocale::system());
        QCOMPARE(locale.language(), QLocale::Spanish);
        QCOMPARE(locale.toString(QDate(2026, 12, 17), u"d MMM yyyy"_s), u"17 dic 2026"_s);
        QCOMPARE(locale.monthName(12), u"diciembre"_s);
        QCOMPARE(locale.firstDayOfWeek(), Qt::Monday);
#ifndef Q_OS_WIN
        // The file dialog's file types, from the system's descriptions in the program's language.
        QLocale::setDefault(locale);
        const QString folder = QMimeDatabase().mimeTypeForName(u"inode/directory"_s).comment();
        QLocale::setDefault(QLocale::system());
        QCOMPARE(folder, u"carpeta"_s);
#endif
    }

    void laterFolderWhenTheFirstHasNone()
    {
        QTemporaryDir empty;
        QTemporaryDir deployed;
        QVERIFY(QFile::copy(m_toolkitCatalogue, deployed.filePath(u"qt_es.qm"_s)));
        // The first folder exists but holds no catalogue, so success needs the search to go on to
        // the second.
        QVERIFY(ToolkitTranslations::installFrom(*QCoreApplication::instance(), {empty.path(), deployed.path()}));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Deshacer"_s);
    }
};

QTEST_GUILESS_MAIN(TestToolkitTranslations)
#include "tst_toolkit_translations.moc"
