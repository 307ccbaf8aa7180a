#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "storage/database_helper.h"
#include "support/fake_platform.h"
#include "support/gui_harness.h"
#include "ui/app/my_app.h"
#include "ui/widgets/message_bar.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A project list that cannot be loaded at start-up is reported, not shown as an empty list without a word.
class TestLoadFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpLoadFailureIsShown()
    {
        FakePlatform platform;
        resetDatabase(platform);
        // A row the schema allows but the record reader refuses (NULL in a text column).
        DatabaseHelper::instance().database().exec(
            "INSERT INTO projects(id, createdAt, name, csvUrl) VALUES('X', '2024-01-01T00:00:00.000', 'n', '')");

        ProjectProvider projects;
        SurveyProvider surveys;
        QVERIFY(projects.projects().isEmpty());
        MyApp app(projects, surveys, platform);
        QStringList messages;
        connect(app.messages(), &MessageBar::messagePosted, &app, [&](const QString &text) { messages << text; });
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_COMPARE(messages, QStringList {u"Error: Exception: No se pudieron cargar los proyectos"_s});
        // Told once only: a second home screen has nothing more to say.
        QVERIFY(!projects.takeLoadFailure());

        DatabaseHelper::instance().close();
        DatabaseHelper::instance().setHost(nullptr);
    }
};

QTEST_MAIN(TestLoadFailure)
#include "tst_load_failure.moc"
