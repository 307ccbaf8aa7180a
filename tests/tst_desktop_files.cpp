#include "build_settings.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// The desktop entry and the AppStream metainfo as the build writes them, checked by the desktop's own validators,
// and the icons drawn from the logo at each size.
class TestDesktopFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
#ifndef TAMSEL_PACKAGING_DIR
        QSKIP("Este sistema no lleva entrada de escritorio ni metadatos AppStream.");
#endif
    }

    void validators_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("file");
        const QString id = QString::fromUtf16(BuildSettings::kAppId);
        QTest::newRow("desktop entry") << u"desktop-file-validate"_s << QStringList{} << id + u".desktop"_s;
        // --no-net: the home page and the screenshot link are only reachable once published.
        QTest::newRow("metainfo") << u"appstreamcli"_s << QStringList{u"validate"_s, u"--strict"_s, u"--no-net"_s}
                                  << id + u".metainfo.xml"_s;
    }

    void validators()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, options);
        QFETCH(QString, file);

        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty()) {
            QSKIP(qPrintable(tool + u" no está instalado (desktop-file-utils, appstream)."_s));
        }
        const QString path = packagingDir().filePath(file);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QProcess validator;
        validator.setProcessChannelMode(QProcess::MergedChannels);
        validator.start(program, options << path);
        QVERIFY(validator.waitForFinished(60000));
        QVERIFY2(validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0,
                 validator.readAll().constData());
    }

    void iconsAtEverySize()
    {
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString path = packagingDir().filePath(u"icons/%1x%1/"_s.arg(size)
                                                         + QString::fromUtf16(BuildSettings::kAppId) + u".png"_s);
            const QImage icon(path);
            QVERIFY2(!icon.isNull(), qPrintable(path));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(icon.hasAlphaChannel());
            // Rounded corners are clear, the middle of the square is the logo's blue.
            QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
            QCOMPARE(icon.pixelColor(size / 2, size / 5).name(), u"#004e9b"_s);
        }
    }

private:
    static QDir packagingDir()
    {
#ifdef TAMSEL_PACKAGING_DIR
        return QDir(QStringLiteral(TAMSEL_PACKAGING_DIR));
#else
        return QDir();
#endif
    }
};

QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "tst_desktop_files.moc"
