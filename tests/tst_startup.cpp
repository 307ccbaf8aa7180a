#include "support/gui_harness.h"
#include "ui/projects/home_screen.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// What start-up builds without the desktop's help: the search field's own clear button.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searchClearButton()
    {
        GuiHarness h;
        auto *home = h.top<HomeScreen>();
        QVERIFY(home);
        auto *search = home->findChild<QLineEdit *>(u"searchField"_s);
        auto *clear = search->findChild<QAction *>(u"clearSearch"_s);
        QVERIFY(clear);
        QVERIFY(!search->isClearButtonEnabled()); // no lookup in the desktop's icon theme
        QVERIFY(!clear->isVisible());

        QTest::keyClicks(search, u"curso"_s);
        QVERIFY(clear->isVisible());
        // The button drawn for the action is on screen, inside the field, and clears it when clicked.
        QToolButton *button = nullptr;
        for (auto *candidate : search->findChildren<QToolButton *>()) {
            if (candidate->defaultAction() == clear) {
                button = candidate;
            }
        }
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        QVERIFY(search->rect().contains(button->geometry()));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(search->text(), QString());
        QVERIFY(!clear->isVisible());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
