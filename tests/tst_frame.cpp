/*
 * Runs the real root window and checks what a user sees or triggers. A test usually pushes a route
 * name through the navigator, takes the screen now on top, drives its widgets and compares texts,
 * focus or stored projects. Each test function gets its own harness from init(), so the navigation
 * stack and messages of one do not reach the next. Layout, focus and timers settle in the event
 * loop, which is why some checks retry instead of comparing once.
 */
#include "core/failure.h"
#include "core/ulid.h"
#include "support/failures.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "ui/app/app_routes.h"
#include "ui/app/not_found_screen.h"
#include "ui/help/about_screen.h"
#include "ui/help/help_screen.h"
#include "ui/projects/home_screen.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/projects/project_edit_screen.h"
#include "ui/projects/project_form_screen.h"
#include "ui/projects/project_textfield.h"
#include "ui/surveys/survey_detail_screen.h"
#include "ui/surveys/survey_edit_screen.h"
#include "ui/surveys/survey_form_screen.h"
#include "ui/theme/theme.h"
#include "ui/widgets/collapsible_section.h"
#include "ui/widgets/awaited_dialog.h"
#include "ui/widgets/form.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Finishes inside show(), as the system's print dialog does on Windows.
class FinishedWhenShown final : public QDialog
{
public:
    // show() arrives here with true, so finished is emitted before show() returns and no window
    // appears. done() hides the dialog in turn, which comes back with false and must reach the
    // base class.
    void setVisible(bool visible) override
    {
        if (visible) {
            done(QDialog::Accepted);
            return;
        }
        QDialog::setVisible(false);
    }
};

} // namespace

// The root window, routes, shared controls, help and about.
class TestFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;

    // Gives the message of the Failure that building the route throws, or an empty string if none
    // is thrown. When a screen is built after all, the delete frees it, since no navigator takes
    // it over.
    QString routeFailure(const QString &name, const QVariant &argument)
    {
        const auto failure = failureOf([&] { delete AppRoutes::generateRoute(name, argument, h->app->context()); });
        return failure ? failure->message() : QString();
    }

private Q_SLOTS:
    void init() { h = std::make_unique<GuiHarness>(); }
    void cleanup() { h.reset(); }

    void themeColours()
    {
        QCOMPARE(Theme::isgClassColour(IsgClass::Satisfactory), QColor(u"#105645"_s));
        QCOMPARE(Theme::isgClassColour(IsgClass::Neutral), QColor(u"#EF943A"_s));
        QCOMPARE(Theme::isgClassColour(IsgClass::Unsatisfactory), QColor(u"#A02A2A"_s));
        // The same blue as #004E9B: hex 4E is 78 and 9B is 155.
        QCOMPARE(Theme::cssRgba(Theme::primary, 0.08), u"rgba(0, 78, 155, 0.08)"_s);
        // The style sheet in use has every colour name filled in from the brand colours.
        const QString sheet = Theme::styleSheet();
        // An @ left in the text would mark a colour name that was not replaced.
        QVERIFY(!sheet.contains(u'@'));
        QVERIFY(sheet.contains(u"QPushButton[role=\"raised\"] {\n    outline: none; background: #004E9B; color: #FFFFFF;"_s));
        QVERIFY(sheet.contains(u"QPushButton[role=\"danger\"]:hover { background: rgba(160, 42, 42, 0.08); }"_s));
        QVERIFY(sheet.contains(u"QToolButton[role=\"icon\"]:hover { background: rgba(0, 0, 0, 0.06); }"_s));
        // The running application must use this very sheet, so the checks above also hold for what
        // is on screen.
        QCOMPARE(qApp->styleSheet(), sheet);
    }

    void rootWindow()
    {
        QCOMPARE(h->app->windowTitle(), u"Tamsel"_s);
        QVERIFY(h->top<HomeScreen>() != nullptr);
        QCOMPARE(h->app->palette().color(QPalette::Highlight), QColor(u"#004E9B"_s));
        saveShot(h->app.get(), u"home-empty"_s);
    }

    void everyRouteBuildsItsScreen()
    {
        // Neither object is written to the database, so the detail and edit screens must be
        // buildable for an id that has no stored row.
        Project project;
        project.id = Ulid::generate();
        project.name = u"P"_s;
        Survey survey;
        survey.id = Ulid::generate();
        // A failing check leaves only this lambda, not the test: the later routes are still tried,
        // but pop() is skipped and the screen stays on the stack.
        const auto check = [this](const QString &name, const QVariant &arg, const char *className) {
            Screen *screen = h->navigator()->pushNamed(name, arg);
            QVERIFY(screen != nullptr);
            QCOMPARE(screen->metaObject()->className(), className);
            QCOMPARE(h->navigator()->top(), screen);
            h->navigator()->pop();
        };
        check(u"/"_s, {}, "HomeScreen");
        check(u"/project-detail"_s, QVariant::fromValue(project), "ProjectDetailScreen");
        check(u"/project-form"_s, {}, "ProjectFormScreen");
        // The edit and form routes take an id as a string, while the detail routes take the whole
        // object wrapped in a QVariant.
        check(u"/project-edit"_s, project.id, "ProjectEditScreen");
        check(u"/survey-form"_s, project.id, "SurveyFormScreen");
        check(u"/survey-edit"_s, survey.id, "SurveyEditScreen");
        check(u"/survey-detail"_s, QVariant::fromValue(survey), "SurveyDetailScreen");
        // Help needs no argument, and one that is passed anyway must not make the route fail.
        check(u"/help"_s, u"ignored"_s, "HelpScreen");
        check(u"/about"_s, {}, "AboutScreen");
        // Route names match whole and by case: the beginning of a longer route is unknown, and so
        // is /Help beside /help.
        check(u"/project"_s, {}, "NotFoundScreen");
        check(u"/Help"_s, {}, "NotFoundScreen");
    }

    void wrongArgumentsFail()
    {
        Project project;
        project.id = u"X"_s;
        // The message names the expected and the received type. A whole Project is refused even
        // though it carries the id the route needs.
        QCOMPARE(routeFailure(u"/project-edit"_s, QVariant::fromValue(project)),
                 u"Argumento inválido para /project-edit\nSe esperaba: String\nRecibido: Project"_s);
        QCOMPARE(routeFailure(u"/survey-detail"_s, {}),
                 u"Argumento inválido para /survey-detail\nSe esperaba: Survey\nRecibido: Null"_s);
        QCOMPARE(routeFailure(u"/project-detail"_s, u"id"_s),
                 u"Argumento inválido para /project-detail\nSe esperaba: Project\nRecibido: String"_s);
        const int depth = h->navigator()->depth();
        // A QVariant holding 3 could be converted to a string, yet the route refuses it. The
        // unchanged depth shows that a failing push leaves nothing on the stack.
        QVERIFY_THROWS_EXCEPTION(Failure, h->navigator()->pushNamed(u"/survey-form"_s, 3));
        QCOMPARE(h->navigator()->depth(), depth);
    }

    void notFoundScreenAndBack()
    {
        // An unknown name does not throw as a wrong argument does; it leads to a screen of its
        // own.
        h->navigator()->pushNamed(u"/nada"_s);
        auto *screen = h->top<NotFoundScreen>();
        QVERIFY(screen != nullptr);
        QCOMPARE(screen->title(), u"404 - Página no encontrada"_s);
        QCOMPARE(screen->findChild<QLabel *>(u"notFoundLabel"_s)->text(), u"Esta ruta no existe"_s);
        auto *back = h->app->findChild<QToolButton *>(u"backButton"_s);
        QVERIFY(back != nullptr);
        QCOMPARE(back->accessibleName(), u"Volver"_s);
        back->click();
        QVERIFY(h->top<HomeScreen>() != nullptr);

        // Esc goes back as well.
        h->navigator()->pushNamed(u"/about"_s);
        // The key is sent to the focus widget, which is null until the window is active, so the
        // wait has to come first.
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(h->top<HomeScreen>() != nullptr);
    }

    void helpSectionsAndLinks()
    {
        h->navigator()->pushNamed(u"/help"_s);
        auto *help = h->top<HelpScreen>();
        QCOMPARE(help->title(), u"Ayuda"_s);
        QList<CollapsibleSection *> sections = help->sections();
        QCOMPARE(sections.size(), 11);
        for (CollapsibleSection *section : sections) {
            QVERIFY(!section->isExpanded());
        }
        // Sections open independently of each other: opening the fourth leaves the first open, and
        // closing the first leaves the fourth open.
        sections[0]->titleButton()->click();
        sections[3]->titleButton()->click();
        QVERIFY(sections[0]->isExpanded());
        QVERIFY(!sections[1]->isExpanded());
        QVERIFY(sections[3]->isExpanded());
        sections[0]->titleButton()->click();
        QVERIFY(!sections[0]->isExpanded());
        QVERIFY(sections[3]->isExpanded());
        saveShot(h->app.get(), u"help"_s);

        // Every link opens exactly the address it shows.
        const QList<QLabel *> links = help->findChildren<QLabel *>(u"linkLabel"_s);
        QCOMPARE(links.size(), 5);
        for (QLabel *link : links) {
            const QString address = link->property("address").toString();
            QCOMPARE(link->text(), address);
            // Emitting the signal stands in for a click on the link. The harness's platform keeps
            // the address in its launched list, where the next line reads it.
            Q_EMIT link->linkActivated(address);
            QCOMPARE(h->platform.launched.last(), QUrl(address));
        }

        // Leaving with sections open and coming back finds them all closed.
        h->navigator()->pop();
        h->navigator()->pushNamed(u"/help"_s);
        // The sections are asked for again because the earlier pointers belong to the screen that
        // was popped.
        for (CollapsibleSection *section : h->top<HelpScreen>()->sections()) {
            QVERIFY(!section->isExpanded());
        }
    }

    void aboutScrollsWhenLow()
    {
        h->navigator()->pushNamed(u"/about"_s);
        // Tall enough for the whole text, so the scroll range must shrink to 0. At 600 by 500 the
        // text no longer fits and the range must grow above 0.
        h->app->resize(900, 1200);
        QApplication::processEvents();
        saveShot(h->app.get(), u"about"_s);
        auto *scroll = h->navigator()->top()->findChild<QScrollArea *>(u"aboutScroll"_s);
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        h->app->resize(600, 500);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    void requiredValidator_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("fails");
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("empty") << QVariant(u""_s) << true;
        QTest::newRow("blank") << QVariant(u" \t "_s) << true;
        // Spaces around real text are accepted; only a value made of nothing but white space
        // counts as missing.
        QTest::newRow("text with spaces") << QVariant(u" a "_s) << false;
    }

    void requiredValidator()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, fails);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it.
        const std::optional<QString> error = ::requiredValidator(value);
        QCOMPARE(error.has_value(), fails);
        if (fails) {
            QCOMPARE(*error, u"Este campo es obligatorio"_s);
        }
    }

    void formFocusesFirstFailingField()
    {
        h->navigator()->pushNamed(u"/project-form"_s);
        auto *form = h->top<ProjectFormScreen>();
        h->app->activateWindow();
        // findChildren follows the object tree, so the indexes below depend on the order in which
        // the form creates its fields.
        auto fields = form->findChildren<ProjectTextField *>();
        QCOMPARE(fields.size(), 6);
        QTest::keyClicks(fields[0]->editor(), u"Nombre"_s);
        // Typed blanks must count as no answer, so this field and not the untouched third one is
        // the first to fail.
        QTest::keyClicks(fields[1]->editor(), u"   "_s);
        // One save marks every failing field checked here, not just the first, while the focus
        // goes to the first alone.
        form->save();
        QCOMPARE(fields[0]->errorText(), QString());
        QCOMPARE(fields[1]->errorText(), u"Este campo es obligatorio"_s);
        QCOMPARE(fields[2]->errorText(), u"Este campo es obligatorio"_s);
        // Focus may arrive only after save() has returned, hence the retry.
        QTRY_VERIFY(fields[1]->editor()->hasFocus());
        // A refused save keeps what was typed and stores no project.
        QCOMPARE(form->form().value().value(u"name"_s).toString(), u"Nombre"_s);
        QVERIFY(h->projects->projects().isEmpty());
        saveShot(h->app.get(), u"project-form-errors"_s);
    }

    // A dialog's answer reaches the flow that waits for it, whether it comes later or within show().
    void dialogAnswersAreNeverMissed()
    {
        FinishedWhenShown immediate;
        // The answer is already given when show() returns, so a flow that began to listen only
        // afterwards would miss it.
        QCOMPARE(runSync(finishedResult(&immediate)), int(QDialog::Accepted));

        QDialog later;
        // The dialog is the timer's context object, so the callback cannot run once the dialog is
        // gone.
        QTimer::singleShot(50, &later, [&later] { later.done(QDialog::Accepted); });
        QCOMPARE(runSync(finishedResult(&later)), int(QDialog::Accepted));

        // Covers a dialog on the heap that is rejected; the test deletes it itself once the answer
        // has arrived.
        auto gone = new QDialog;
        QTimer::singleShot(50, gone, [gone] { gone->reject(); });
        QCOMPARE(runSync(finishedResult(gone)), int(QDialog::Rejected));
        delete gone;
    }

    void messagesInARowAreAllShown()
    {
        MessageBar *bar = h->app->messages();
        QStringList shown;
        // Connected before the first message, because that one is shown at once and its signal
        // would otherwise be lost.
        connect(bar, &MessageBar::messageShown, this, [&shown](const QString &text) { shown << text; });
        bar->showMessage(u"primero"_s, 50);
        bar->showMessage(u"segundo"_s, 50, QColor(Qt::darkGreen));
        // The second message waits its turn and does not replace the one on show.
        QCOMPARE(bar->currentText(), u"primero"_s);
        QTRY_COMPARE(bar->currentText(), u"segundo"_s);
        QTRY_VERIFY(!bar->isShowing());
        // The full list also catches a message announced twice or in the wrong order, which the
        // current text alone would not show.
        QCOMPARE(shown, (QStringList {u"primero"_s, u"segundo"_s}));
    }

    // A screen reader hears each message as an alert named by its text, and can name the search field's clear
    // button. (The alert event itself reaches only an active accessibility bridge, which this platform has not.)
    void screenReadersHearMessagesAndNameButtons()
    {
        MessageBar *bar = h->app->messages();
        bar->showMessage(u"Proyecto creado"_s);
        QAccessibleInterface *barReader = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(barReader);
        QCOMPARE(barReader->role(), QAccessible::AlertMessage);
        QCOMPARE(barReader->text(QAccessible::Name), u"Proyecto creado"_s);

        auto *search = h->top<HomeScreen>()->findChild<QLineEdit *>(u"searchField"_s);
        // The button is looked for with text in the field, when it must be visible.
        search->setText(u"curso"_s);
        QToolButton *clear = nullptr;
        // A line edit can hold several tool buttons, so the right one is recognised by the object
        // name of its action.
        for (QToolButton *button : search->findChildren<QToolButton *>()) {
            if (button->defaultAction() != nullptr && button->defaultAction()->objectName() == u"clearSearch"_s) {
                clear = button;
            }
        }
        QVERIFY(clear);
        QVERIFY(clear->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(clear)->text(QAccessible::Name), u"Borrar búsqueda"_s);
    }
};

// Starts a full QApplication, which widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
