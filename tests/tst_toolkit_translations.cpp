#include "ui/app/toolkit_translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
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
            QVERIFY(QFile::copy(m_toolkitCatalogue, dir.filePath(file)));
        }
        QCOMPARE(ToolkitTranslations::installFrom(*QCoreApplication::instance(), {dir.path()}), loads);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), loads ? u"Ver en:"_s : u"Look in:"_s);
    }

    void laterFolderWhenTheFirstHasNone()
    {
        QTemporaryDir empty;
        QTemporaryDir deployed;
        QVERIFY(QFile::copy(m_toolkitCatalogue, deployed.filePath(u"qt_es.qm"_s)));
        QVERIFY(ToolkitTranslations::installFrom(*QCoreApplication::instance(), {empty.path(), deployed.path()}));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Deshacer"_s);
    }
};

QTEST_GUILESS_MAIN(TestToolkitTranslations)
#include "tst_toolkit_translations.moc"
