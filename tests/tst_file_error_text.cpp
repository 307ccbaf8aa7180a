/*
 * Checks the Spanish wording of file failures at two levels. The data rows hand fileErrorText an
 * error kind with a system message and compare the text it returns, first for phrases it knows,
 * then for its fallbacks. The last test makes a real write fail through writeFileAtomically and
 * checks that the translated reason ends the failure's message.
 */
#include "core/failure.h"
#include "core/file_error_text.h"
#include "platform/desktop_platform.h"
#include "support/failures.h"

#include <QDir>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// File failures reach the user in Spanish, whatever language the system spoke.
class TestFileErrorText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void translated_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name too long") << int(QFileDevice::OpenError) << u"File name too long"_s
                                       << u"El nombre del archivo es demasiado largo"_s;
        QTest::newRow("copy on a full disk") << int(QFileDevice::CopyError) << u"Failure to write block"_s
                                             << u"No se pudo escribir en el disco"_s;
        QTest::newRow("full disk") << int(QFileDevice::WriteError) << u"No space left on device"_s
                                   << u"No queda espacio en el disco"_s;
        // The known phrase is recognised inside a longer sentence, so the path in front of it does
        // not matter.
        QTest::newRow("inside a longer text") << int(QFileDevice::OpenError)
                                              << u"Cannot create /x/y for output: Permission denied"_s
                                              << u"Permiso denegado"_s;
        // No phrase matches here, so the error kind picks the text: WriteError gives the sentence
        // about writing.
        QTest::newRow("unknown English text") << int(QFileDevice::WriteError) << u"Something odd happened"_s
                                              << u"No se pudo escribir el archivo"_s;
        QTest::newRow("unknown, no kind") << int(QFileDevice::NoError) << u"Unknown error"_s
                                          << u"Error desconocido del archivo"_s;
    }

    void translated()
    {
        QFETCH(int, error);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        QCOMPARE(fileErrorText(error, system), expected);
    }

    void writingANameTooLong()
    {
        QTemporaryDir folder;
        // 300 times ñ is 600 bytes in UTF-8, above the 255 that common file systems allow for one
        // name.
        const QString path = QDir(folder.path()).filePath(QString(300, u'ñ') + u".pdf"_s);
        const auto failed = failureOf([&] { writeFileAtomically(path, "x"); });
        QVERIFY(failed);
        QCOMPARE(failed->message(), u"No se pudo escribir el archivo: El nombre del archivo es demasiado largo"_s);
    }
};

QTEST_GUILESS_MAIN(TestFileErrorText)
#include "tst_file_error_text.moc"
