#include "platform/desktop_platform.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "ui/app/toolkit_translations.h"
#include "ui/flows/project_service.h"
#include "ui/help/about_screen.h"
#include "ui/help/help_screen.h"
#include "ui/projects/home_end_drawer.h"
#include "ui/projects/home_screen.h"
#include "ui/projects/project_delegate.h"
#include "ui/projects/project_form_screen.h"
#include "ui/projects/project_list_model.h"
#include "ui/widgets/centred_column.h"
#include "ui/widgets/collapsible_section.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"
#include "ui/theme/theme.h"
#include "ui/widgets/wrapping_label.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

const QString kLongName = u"ProyectoConUnNombreMuyLargoSinEspaciosQueNoCabeEnNingunaParteDelDialogo_"_s
    + QString(60, u'X') + u"_fin"_s;

// Pixels inside the rectangle whose lightness is below (dark) or above (light) the threshold.
int countPixels(const QImage &image, const QRect &area, bool dark, int threshold)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const int l = image.pixelColor(x, y).lightness();
            if (dark ? l < threshold : l > threshold) {
                ++count;
            }
        }
    }
    return count;
}

// The whole top-level window as the user sees it, siblings and stacking order included.
QImage grabWindow(QWidget *window)
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    QImage image = window->grab().toImage();
    return image.scaled(window->size()); // logical pixels, whatever the device ratio
}

// A widget on its own, over white where it paints nothing (a bare grab leaves those pixels transparent).
QImage grabOnWhite(QWidget *widget)
{
    const QPixmap pixmap = widget->grab();
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(widget->rect(), pixmap);
    return image;
}

} // namespace

// What the user meets in the window: the message band, rows that fit, the keyboard, dialogs closed by a
// click outside, scroll bars, wrapped long names.
class TestWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;

    HomeScreen *home() { return h->top<HomeScreen>(); }
    QListView *list() { return home()->findChild<QListView *>(u"projectList"_s); }

    void activate()
    {
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
    }

    void addProjects(int count)
    {
        h->projects->addProject(sampleProject(kLongName));
        for (int i = 1; i < count; ++i) {
            h->projects->addProject(sampleProject(u"Proyecto %1"_s.arg(i)));
        }
    }

    QWidget *focused() const { return QApplication::focusWidget(); }

private Q_SLOTS:
    void init() { h = std::make_unique<GuiHarness>(); }
    void cleanup() { h.reset(); }

    void messageIsADarkBandWithItsTextInside_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("home, over the create button") << u"home"_s << u"Proyecto eliminado"_s << 1100;
        QTest::newRow("drawer open") << u"drawer"_s
                                     << u"Error: Exception: Error al descargar CSV: no se pudo conectar con el "
                                        "servidor y no se añadió ninguna encuesta al proyecto"_s
                                     << 1100;
        QTest::newRow("help screen") << u"help"_s << u"No se pudo abrir la URL"_s << 1100;
        QTest::newRow("long path, narrow window")
            << u"home"_s << u"Exportado a: /home/usuario/Documentos/"_s + kLongName + u".db"_s << 420;
    }

    void messageIsADarkBandWithItsTextInside()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(int, windowWidth);
        addProjects(3);
        h->app->resize(windowWidth, 700);
        if (where == u"drawer"_s) {
            home()->drawer()->open();
        } else if (where == u"help"_s) {
            h->navigator()->pushNamed(u"/help"_s);
        }
        MessageBar *bar = h->app->messages();
        bar->showMessage(text);
        const QImage shot = grabWindow(h->app.get());
        saveShot(h->app.get(), u"message-"_s + where + QString::number(windowWidth));

        // A band at the window's foot, inside the window, with a margin.
        const QRect band = bar->geometry();
        QVERIFY(h->app->rect().contains(band));
        QVERIFY(band.width() <= windowWidth - 2 * MessageBar::kMargin);
        QCOMPARE(h->app->height() - band.bottom() - 1, MessageBar::kMargin);
        // Dark, whatever lies below it: its inner edge pixels are the band's own colour.
        const QRect inner = band.adjusted(8, 4, -8, -4);
        const QRect leftStrip(inner.left(), inner.top(), 6, inner.height());
        QCOMPARE(countPixels(shot, leftStrip, true, 80), leftStrip.width() * leftStrip.height());
        // Its text lies inside it, whole (wrapped, not cut), and shows light on the dark band.
        auto *label = bar->findChild<WrappingLabel *>(u"messageText"_s);
        QCOMPARE(label->text(), text);
        const QRect textRect(label->mapTo(h->app.get(), QPoint(0, 0)), label->size());
        QVERIFY(band.contains(textRect));
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
        QVERIFY(countPixels(shot, textRect, false, 200) > 30);
    }

    void createButtonStandsClearOfTheMessage()
    {
        auto *create = home()->findChild<QPushButton *>(u"saveButton"_s);
        const auto inWindow = [&] { return QRect(create->mapTo(h->app.get(), QPoint(0, 0)), create->size()); };
        const QRect resting = inWindow();
        QCOMPARE(h->app->height() - resting.bottom() - 1, 16);
        MessageBar *bar = h->app->messages();
        bar->showMessage(u"Proyecto eliminado"_s, 100);
        QVERIFY(!inWindow().intersects(bar->geometry()));
        QVERIFY(inWindow().bottom() < bar->geometry().top());
        QTRY_VERIFY(!bar->isShowing());
        QCOMPARE(inWindow(), resting);
    }

    void rowsSpanTheViewportAtEveryWidth()
    {
        addProjects(12);
        QListView *view = list();
        auto *search = home()->findChild<QLineEdit *>(u"searchField"_s);
        const auto check = [&](const char *when) {
            for (int i = 0; i < 3; ++i) {
                QApplication::processEvents();
            }
            const QImage shot = grabWindow(h->app.get());
            QVERIFY2(!view->horizontalScrollBar()->isVisible(), when);
            const int viewportWidth = view->viewport()->width();
            QVERIFY2(view->model()->rowCount() > 0, when);
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QRect rect = view->visualRect(view->model()->index(row, 0));
                QVERIFY2(rect.left() == 0 && rect.right() == viewportWidth - 1, when);
            }
            // The first row's menu glyph is on screen, inside the window.
            const QRect first = view->visualRect(view->model()->index(0, 0)).adjusted(4, 3, -4, -3);
            const QRect menu = ProjectDelegate::menuRect(first);
            const QRect inWindow(view->viewport()->mapTo(h->app.get(), menu.topLeft()), menu.size());
            QVERIFY2(h->app->rect().contains(inWindow), when);
            QVERIFY2(countPixels(shot, inWindow, true, 160) > 10, when);
        };
        h->app->resize(1100, 700);
        check("wide");
        h->app->resize(h->app->minimumWidth(), 700);
        check("minimum width");
        h->app->resize(820, 700);
        check("just below the content width");
        search->setText(u"proyecto 1"_s);
        h->app->resize(600, 700);
        search->clear();
        check("search cleared after a narrower window");
        h->projects->clear();
        h->projects->loadProjects();
        h->app->resize(1000, 700);
        check("list reloaded, window wider");
    }

    // A form opened on a wide window shows its fields in the centred 800 px column, with the window's white on
    // both sides, whether it is laid out at once or after loading what it edits. In the real window the scroll
    // area's bar can come and go while the edit form loads, and the column then got its resize to the narrower
    // width after it was already back at the wider one: the column stood 12 px wider and off centre.
    void formsShowTheirCentredColumn_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("new project") << u"/project-form"_s;
        QTest::newRow("project edit") << u"/project-edit"_s;
    }

    void formsShowTheirCentredColumn()
    {
        QFETCH(QString, route);
        const Project project = sampleProject(u"Centrado"_s);
        h->projects->addProject(project);
        h->app->resize(1100, 760);
        h->navigator()->pushNamed(route, project.id);
        auto *field = h->app->findChild<QWidget *>(u"nameField"_s);
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());
        auto *column = qobject_cast<CentredColumn *>(field->parentWidget());
        QVERIFY(column);
        const auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QApplication::processEvents();
            }
        };
        const auto check = [&](const char *when) {
            const int left = column->mapTo(h->app.get(), QPoint(0, 0)).x()
                             + (column->width() - Theme::kContentWidth) / 2;
            QVERIFY2(field->mapTo(h->app.get(), QPoint(0, 0)).x() == left, when);
            QVERIFY2(field->width() == Theme::kContentWidth, when);
            const QImage shot = grabWindow(h->app.get());
            const int y = field->mapTo(h->app.get(), field->rect().bottomLeft()).y() - 12;
            QVERIFY2(shot.pixelColor(left - 3, y) == Theme::surface, when);
            QVERIFY2(shot.pixelColor(left + 8, y) == Theme::fieldFill, when);
            QVERIFY2(shot.pixelColor(left + Theme::kContentWidth - 8, y) == Theme::fieldFill, when);
            QVERIFY2(shot.pixelColor(left + Theme::kContentWidth + 3, y) == Theme::surface, when);
        };
        settle();
        check("laid out");
        QResizeEvent late(column->size() - QSize(12, 0), column->size());
        QApplication::sendEvent(column, &late);
        settle();
        check("after a resize delivered late");
    }

    void drawerKeepsAndReturnsTheFocus()
    {
        addProjects(2);
        activate();
        auto *menu = h->app->findChild<QToolButton *>(u"drawerButton"_s);
        HomeEndDrawer *drawer = home()->drawer();
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, Qt::Key_Return); // Enter presses the focused button
        QVERIFY(drawer->isOpen());
        const QList<QWidget *> entries = drawer->focusableEntries();
        QCOMPARE(entries.size(), 7);
        QCOMPARE(focused()->objectName(), u"exportEntryButton"_s);
        // Tab goes round the entries, in the order they stand, and never reaches the screen below.
        QCOMPARE(entries.at(2)->objectName(), u"combineEntryButton"_s);
        QCOMPARE(entries.at(4)->objectName(), u"compareEntryButton"_s);
        for (int i = 1; i <= 14; ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused(), entries.at(i % 7));
        }
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), entries.at(6));
        // Typing does not reach the hidden search field.
        QTest::keyClicks(focused(), u"abc"_s);
        QCOMPARE(home()->findChild<QLineEdit *>(u"searchField"_s)->text(), QString());
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!drawer->isOpen());
        QCOMPARE(focused(), menu);

        // About opens on top of the open drawer; back from it, the keyboard is in the drawer again.
        QTest::keyClick(menu, Qt::Key_Space);
        QVERIFY(drawer->isOpen());
        auto *about = drawer->findChild<QPushButton *>(u"aboutEntryButton"_s);
        about->setFocus(Qt::TabFocusReason);
        QTest::keyClick(about, Qt::Key_Return);
        QVERIFY(h->top<AboutScreen>() != nullptr);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(home() != nullptr);
        QVERIFY(drawer->isOpen());
        QCOMPARE(focused(), about);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!drawer->isOpen());
        QCOMPARE(focused(), menu);
    }

    void drawerFollowsAWindowResizedUnderAnotherScreen_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("shrunk") << QSize(1100, 760) << QSize(600, 760);
        QTest::newRow("grown") << QSize(420, 480) << QSize(1100, 760);
    }

    void drawerFollowsAWindowResizedUnderAnotherScreen()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        addProjects(3);
        h->app->resize(from);
        activate();
        HomeEndDrawer *drawer = home()->drawer();
        auto *menu = h->app->findChild<QToolButton *>(u"drawerButton"_s);
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, Qt::Key_Return);
        auto *about = drawer->findChild<QPushButton *>(u"aboutEntryButton"_s);
        about->click();
        QVERIFY(h->top<AboutScreen>() != nullptr);
        grabWindow(h->app.get());
        h->app->resize(to);
        grabWindow(h->app.get());
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(home() != nullptr);
        const QImage shot = grabWindow(h->app.get());
        saveShot(h->app.get(), u"drawer-after-resize-%1"_s.arg(to.width()));

        // Scrim over the whole window, panel along its right edge.
        QVERIFY(drawer->isVisible());
        QCOMPARE(QRect(drawer->mapTo(h->app.get(), QPoint(0, 0)), drawer->size()), h->app->rect());
        auto *panel = drawer->findChild<QFrame *>(u"endDrawer"_s);
        const QRect panelInWindow(panel->mapTo(h->app.get(), QPoint(0, 0)), panel->size());
        QCOMPARE(panelInWindow.right(), h->app->width() - 1);
        QCOMPARE(panelInWindow.height(), h->app->height());
        // What the user sees: the panel's light face at the right edge, the dimmed screen at the far left.
        const QRect rightStrip(to.width() - 12, to.height() - 40, 8, 8);
        QCOMPARE(countPixels(shot, rightStrip, false, 240), 64);
        const QRect leftFoot(4, to.height() - 40, 8, 8);
        QCOMPARE(countPixels(shot, leftFoot, false, 240), 0);

        // The keyboard is still in the drawer: Esc closes it and gives the focus to the menu button.
        QVERIFY(drawer->isAncestorOf(focused()));
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!drawer->isOpen());
        QCOMPARE(focused(), menu);
    }

    void tabFollowsTheReadingOrderAndEnterPresses()
    {
        addProjects(3);
        activate();
        auto *search = home()->findChild<QLineEdit *>(u"searchField"_s);
        QCOMPARE(focused(), search);
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(focused(), list());
        // The list shows where the keyboard is before anything is selected.
        QCOMPARE(list()->currentIndex().row(), 0);
        QVERIFY(list()->selectionModel()->selectedIndexes().isEmpty());
        const QRect row = list()->visualRect(list()->currentIndex());
        const QImage withFocus = list()->viewport()->grab(row).toImage();
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), u"saveButton"_s);
        QCOMPARE(qobject_cast<QPushButton *>(focused())->text(), u"Crear Proyecto"_s);
        QVERIFY(list()->viewport()->grab(row).toImage() != withFocus); // the row's ring went with the focus
        QWidget *create = focused();
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), u"drawerButton"_s);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), search);
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused()->objectName(), u"drawerButton"_s);

        // Pages: the first Tab lands on the first control, with no hidden stop before it.
        h->navigator()->pushNamed(u"/help"_s);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), h->top<HelpScreen>()->sections().first()->titleButton());
        QTest::keyClick(focused(), Qt::Key_Escape);
        h->navigator()->pushNamed(u"/project-form"_s);
        QWidget *firstField = focused();
        QVERIFY(qobject_cast<QLineEdit *>(firstField) != nullptr);
        for (int i = 0; i < 8; ++i) { // five more fields, save, back, then round again
            QTest::keyClick(focused(), Qt::Key_Tab);
        }
        QCOMPARE(focused(), firstField);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(home() != nullptr);

        create->setFocus(Qt::TabFocusReason);
        QTest::keyClick(create, Qt::Key_Enter);
        QVERIFY(h->top<ProjectFormScreen>() != nullptr);
        // Back on the home screen, the keyboard is where it was.
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(home() != nullptr);
        QCOMPARE(focused(), create);
    }

    void emptyListIsNoTabStop()
    {
        activate();
        auto *search = home()->findChild<QLineEdit *>(u"searchField"_s);
        QCOMPARE(focused(), search);
        // No projects: Tab goes from the search field straight to the create button, and back.
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(qobject_cast<QPushButton *>(focused())->text(), u"Crear Proyecto"_s);
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), search);

        // With rows the list is a stop again; a search that hides them all takes it out.
        addProjects(2);
        QTRY_COMPARE(home()->model()->rowCount(), 2);
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(focused(), list());
        QTest::keyClick(list(), Qt::Key_Backtab);
        QTest::keyClicks(search, u"ningunoasi"_s);
        QCOMPARE(home()->model()->rowCount(), 0);
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(qobject_cast<QPushButton *>(focused())->text(), u"Crear Proyecto"_s);
    }

    void focusIsVisible_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("drawer entry") << u"drawer"_s;
        QTest::newRow("help section title") << u"section"_s;
        QTest::newRow("icon button") << u"menu"_s;
        QTest::newRow("field in error") << u"field"_s;
    }

    void focusIsVisible()
    {
        QFETCH(QString, which);
        activate();
        QWidget *target = nullptr;
        QWidget *other = nullptr;
        if (which == u"drawer"_s) {
            home()->drawer()->open();
            target = home()->drawer()->findChild<QPushButton *>(u"importEntryButton"_s);
            other = home()->drawer()->findChild<QPushButton *>(u"helpEntryButton"_s);
        } else if (which == u"section"_s) {
            h->navigator()->pushNamed(u"/help"_s);
            const QList<CollapsibleSection *> sections = h->top<HelpScreen>()->sections();
            target = sections[1]->titleButton();
            other = sections[4]->titleButton();
        } else if (which == u"menu"_s) {
            target = h->app->findChild<QToolButton *>(u"drawerButton"_s);
            other = home()->findChild<QLineEdit *>(u"searchField"_s);
        } else {
            h->navigator()->pushNamed(u"/project-form"_s);
            auto *form = h->top<ProjectFormScreen>();
            form->save(); // every field now shows its error
            target = form->findChildren<QLineEdit *>().at(1);
            other = form->findChildren<QLineEdit *>().at(2);
        }
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage without = grabOnWhite(target);
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        QApplication::processEvents();
        const QImage with = grabOnWhite(target);
        if (!qEnvironmentVariableIsEmpty("TAMSEL_SHOTS")) {
            with.save(qEnvironmentVariable("TAMSEL_SHOTS") + u"/focus-"_s + which + u".png"_s);
            without.save(qEnvironmentVariable("TAMSEL_SHOTS") + u"/nofocus-"_s + which + u".png"_s);
        }
        QVERIFY(with != without);
        // The ring is drawn along the edge, in a strong colour, not only as a faint tint.
        const QRect leftEdge(0, with.height() / 4, 3, with.height() / 2);
        QVERIFY(countPixels(with, leftEdge, true, 130) > countPixels(without, leftEdge, true, 130));
    }

    void iconButtonDropsItsHoverWhenItsMenuCloses()
    {
        h->app->hide(); // the pointer meets only this window
        QWidget window;
        window.resize(300, 300);
        QToolButton *button = Widgets::iconButton(u"sort"_s, u"Ordenar"_s, &window);
        button->move(200, 20);
        button->setPopupMode(QToolButton::InstantPopup);
        QMenu menu;
        QAction *entry = menu.addAction(u"Por fecha"_s);
        button->setMenu(&menu);
        auto *field = new QLineEdit(&window); // holds the focus, whose ring would hide the hover
        field->move(20, 20);
        field->setFocus();
        const QPoint away = window.mapToGlobal(QPoint(20, 250));
        QCursor::setPos(away);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage resting = grabWindow(&window);

        // The pointer where the system reports it, and its move as events.
        const auto pointTo = [](QWidget *widget, QPoint at) {
            QTest::mouseMove(widget->window(), widget->mapTo(widget->window(), at));
            QCursor::setPos(widget->mapToGlobal(at));
        };
        pointTo(button, button->rect().center());
        QTRY_VERIFY(button->underMouse());
        QVERIFY(grabWindow(&window) != resting); // the hover circle shows

        // The menu opens; the pointer goes down to an entry, off the button, and picks it.
        QTimer::singleShot(50, &menu, [&] {
            pointTo(&menu, menu.actionGeometry(entry).center());
            QTimer::singleShot(50, &menu, [&] {
                // X11 sends no leave while the pop-up holds the pointer: the button is left believing the
                // pointer is still on it (the test platform would have told it otherwise).
                button->setAttribute(Qt::WA_UnderMouse, true);
                entry->trigger();
                menu.hide();
            });
        });
        button->showMenu(); // as a press does, without the focus the press would give (it hides the hover)
        QTRY_VERIFY(!menu.isVisible());
        QTRY_VERIFY(!button->underMouse());
        QCOMPARE(grabWindow(&window), resting);
    }

    void dialogsCloseOnAClickOutside()
    {
        const Project project = sampleProject(kLongName);
        h->projects->addProject(project);
        activate();

        auto fields = std::make_shared<LinkFieldMap>();
        auto link = ProjectService::showAddCsvUrlDialog(h->app.get(), [] { return true; }, h->app->context(),
                                                        project, fields);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findDialog(u"csvUrlDialog"_s)) != nullptr);
        // The screen below takes no typing while the dialog is open.
        QTest::keyClicks(home()->findChild<QLineEdit *>(u"searchField"_s), u"zz"_s);
        QCOMPARE(home()->model()->rowCount(), 1);
        // The long name wraps inside the title instead of being cut.
        auto *title = dialog->findChild<WrappingLabel *>(u"dialogTitle"_s);
        QVERIFY(title->text().endsWith(u"_fin"_s));
        QVERIFY(title->height() >= title->heightForWidth(title->width()));
        QVERIFY(title->height() > 2 * title->fontMetrics().height());
        QVERIFY(dialog->rect().contains(title->geometry()));
        // Nor does the window close under it.
        QVERIFY(!h->app->close());
        QVERIFY(h->app->isVisible());
        QTest::mouseClick(h->app.get(), Qt::LeftButton, {}, QPoint(10, h->app->height() - 10));
        QCOMPARE(runSync(std::move(link)), std::nullopt);
        QVERIFY(home() != nullptr);
        QCOMPARE(h->navigator()->depth(), 1); // the click went to the dialog, not to the list

        auto *list = home()->findChild<QListView *>(u"projectList"_s);
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(chooseRowMenuEntry(home(), project.id, u"deleteAction"_s));
        QTRY_VERIFY((dialog = findDialog(u"confirmDialog"_s)) != nullptr);
        auto *text = dialog->findChild<QLabel *>(u"confirmText"_s);
        QVERIFY(text->text().endsWith(u"_fin\"?"_s));
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(dialog->rect().contains(text->geometry()));
        // A click on the search field, delivered as the window system delivers it: the dialog closes and the
        // keyboard goes back to where it was, not to the field that never got the click.
        auto *search = home()->findChild<QLineEdit *>(u"searchField"_s);
        QTest::mouseClick(h->app->windowHandle(), Qt::LeftButton, {},
                          search->mapTo(h->app.get(), search->rect().center()));
        QTRY_VERIFY(findDialog(u"confirmDialog"_s) == nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(h->projects->projects().size(), 1);
        QVERIFY(h->messages.isEmpty());
        QTRY_COMPARE(h->app->focusWidget(), list);
    }

    void dialogsFitTheWindow_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("link, narrow") << u"csvUrlDialog"_s << 500;
        QTest::newRow("link, smallest") << u"csvUrlDialog"_s << 420;
        QTest::newRow("link, wide") << u"csvUrlDialog"_s << 1100;
        QTest::newRow("delete, narrow") << u"confirmDialog"_s << 500;
        QTest::newRow("delete, wide") << u"confirmDialog"_s << 1100;
    }

    void dialogsFitTheWindow()
    {
        QFETCH(QString, which);
        QFETCH(int, windowWidth);
        const Project project = sampleProject(kLongName);
        h->projects->addProject(project);
        h->app->resize(windowWidth, 700);
        activate();
        std::optional<QCoro::Task<std::optional<Project>>> link;
        if (which == u"csvUrlDialog"_s) {
            link = ProjectService::showAddCsvUrlDialog(h->app.get(), [] { return true; }, h->app->context(), project,
                                                       std::make_shared<LinkFieldMap>());
        } else {
            QVERIFY(chooseRowMenuEntry(home(), project.id, u"deleteAction"_s));
        }
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findDialog(which)) != nullptr);
        QCoreApplication::processEvents();
        saveShot(dialog, u"dialog-"_s + which + QString::number(windowWidth));

        const int room = windowWidth - 2 * DialogBarrier::kWindowMargin;
        if (windowWidth >= 1000) {
            // A wide window keeps the usual width.
            QVERIFY(dialog->width() >= (which == u"csvUrlDialog"_s ? 720 : 480));
        } else {
            QVERIFY(dialog->width() <= room);
            const QRect windowArea = h->app->geometry();
            QVERIFY(dialog->geometry().left() >= windowArea.left());
            QVERIFY(dialog->geometry().right() <= windowArea.right());
        }
        // Everything in it is inside, at full size, the text wrapped whole.
        for (auto *button : dialog->findChildren<QPushButton *>()) {
            QVERIFY2(dialog->rect().contains(button->geometry()), qPrintable(button->text()));
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->text()));
        }
        for (auto *text : dialog->findChildren<WrappingLabel *>()) {
            QVERIFY(dialog->rect().contains(text->geometry()));
            QVERIFY(text->height() >= text->heightForWidth(text->width()));
        }
        // The action on the right is painted in the dialog as the user sees it: its right half holds ink.
        auto *action = dialog->findChild<QPushButton *>(which == u"csvUrlDialog"_s ? u"saveButton"_s : u"deleteButton"_s);
        const QImage shot = grabOnWhite(dialog);
        QRect rightHalf = action->geometry();
        rightHalf.setLeft(rightHalf.center().x());
        QVERIFY(shot.rect().contains(rightHalf));
        QVERIFY(countPixels(shot, rightHalf, true, 160) > 20);

        // Wait for the flow to delete its dialog: it does so only after its wait on the answer has ended.
        QPointer<QDialog> closing(dialog);
        dialog->reject();
        if (link) {
            QCOMPARE(runSync(std::move(*link)), std::nullopt);
        }
        QTRY_VERIFY(closing.isNull());
    }

    void linksThatCannotOpenSaySo_data()
    {
        QTest::addColumn<bool>("launchable");
        QTest::addColumn<bool>("launchSucceeds");
        QTest::newRow("nothing can open it") << false << true;
        QTest::newRow("opening fails") << true << false;
    }

    void linksThatCannotOpenSaySo()
    {
        QFETCH(bool, launchable);
        QFETCH(bool, launchSucceeds);
        h->platform.launchable = launchable;
        h->platform.launchSucceeds = launchSucceeds;
        h->navigator()->pushNamed(u"/help"_s);
        auto *link = h->navigator()->top()->findChild<QLabel *>(u"linkLabel"_s);
        link->setFocus(Qt::TabFocusReason);
        QTest::keyClick(link, Qt::Key_Return);
        QCOMPARE(h->messages, QStringList {u"No se pudo abrir la URL"_s});

        h->navigator()->pop();
        const Project project = sampleProject(u"P"_s);
        h->projects->addProject(project);
        auto dialog = ProjectService::showAddCsvUrlDialog(h->app.get(), [] { return true; }, h->app->context(),
                                                          project, std::make_shared<LinkFieldMap>());
        QDialog *d = nullptr;
        QTRY_VERIFY((d = findDialog(u"csvUrlDialog"_s)) != nullptr);
        d->findChild<QPushButton *>(u"openFormButton"_s)->click();
        QCOMPARE(h->messages.size(), 2);
        QCOMPARE(h->messages.last(), u"No se pudo abrir la URL"_s);
        QVERIFY(d->isVisible());
        d->reject();
        runSync(std::move(dialog));
    }

    void firstFailingFieldIsScrolledIntoView()
    {
        h->app->resize(600, 480);
        h->navigator()->pushNamed(u"/project-form"_s);
        activate();
        auto *form = h->top<ProjectFormScreen>();
        auto *scroll = form->findChild<QScrollArea *>();
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        form->save();
        QWidget *first = form->findChildren<QLineEdit *>().first();
        QTRY_VERIFY(first->hasFocus());
        const QRect inViewport(first->mapTo(scroll->viewport(), QPoint(0, 0)), first->size());
        QVERIFY(scroll->viewport()->rect().contains(inViewport));
    }

    void launcherSaysNoWithoutAProgram_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no scheme") << u"docs.google.com/forms"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("scheme nothing handles") << u"x-tamsel-nada://enlace"_s;
    }

    void launcherSaysNoWithoutAProgram()
    {
        QFETCH(QString, address);
        QVERIFY(!DesktopPlatform::canOpen(QUrl(address)));
    }

    void shareSaysWhetherTheDesktopTookTheFile_data()
    {
        QTest::addColumn<int>("openerExit");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the folder opens") << 0 << true;
        QTest::newRow("nothing can open it") << 3 << false;
    }

    // Without a mail program, the file's folder is handed to the desktop's opener, whose exit tells whether
    // anything could open it.
    void shareSaysWhetherTheDesktopTookTheFile()
    {
#ifdef Q_OS_WIN
        QSKIP("Explorer takes the file on Windows");
#else
        QFETCH(int, openerExit);
        QFETCH(bool, taken);
        QTemporaryDir bin;
        QFile opener(bin.filePath(u"xdg-open"_s));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit " + QByteArray::number(openerExit) + "\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        // The real platform's preferences, kept out of the real home.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, bin.path());
        DesktopPlatform platform;
        const QStringList files {h->platform.documentsFolder() + u"/a.csv"_s};
        const bool result = runSync(platform.share(nullptr, files, u"t"_s, u"s"_s));
        qputenv("PATH", path);
        QCOMPARE(result, taken);
#endif
    }

    void enterInTheLinkFieldSaves()
    {
        const Project project = sampleProject(u"P"_s);
        h->projects->addProject(project);
        activate();
        auto task = ProjectService::showAddCsvUrlDialog(h->app.get(), [] { return true; }, h->app->context(),
                                                        project, std::make_shared<LinkFieldMap>());
        QDialog *d = nullptr;
        QTRY_VERIFY((d = findDialog(u"csvUrlDialog"_s)) != nullptr);
        auto *field = d->findChild<QLineEdit *>(u"csvUrlField"_s);
        QTest::keyClicks(field, u"http://127.0.0.1:9/x"_s);
        QTest::keyClick(field, Qt::Key_Return);
        const std::optional<Project> saved = runSync(std::move(task));
        QVERIFY(saved.has_value());
        QCOMPARE(saved->csvUrl, u"http://127.0.0.1:9/x"_s);
        // The import that the save started (nothing listens on that port) reports before the test ends.
        QTRY_VERIFY(h->messages.size() == 1 && h->messages.first().startsWith(u"Error: "_s));
    }

    // On Windows the system names a face and size of its own for menus, lists and message boxes.
    void menusListsAndBoxesTakeTheApplicationFont()
    {
        QMenu menu;
        QListWidget list;
        QMessageBox box;
        const QFont expected = QApplication::font();
        QCOMPARE(expected.family(), u"Noto Sans"_s);
        for (QWidget *widget : std::initializer_list<QWidget *> {&menu, &list, &box}) {
            widget->ensurePolished();
            QCOMPARE(widget->font().family(), expected.family());
            QCOMPARE(widget->font().pixelSize(), expected.pixelSize());
        }
    }

    void toolkitTextsInSpanish()
    {
        if (!ToolkitTranslations::install(*qApp)) {
            QSKIP("Qt's translations are not installed (scripts/install-deps installs them)");
        }
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), u"Ver en:"_s);
        QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Paste"), u"&Pegar"_s);
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Deshacer"_s);
    }

    // The toolkit's own file dialog words the files' dates in the program's Spanish, not in the system's language.
    void fileDialogDatesInSpanish()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows shows its own file dialog");
#else
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QTemporaryDir folder;
        QFile file(folder.filePath(u"datos.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a");
        file.flush();
        const QDateTime modified(QDate(2026, 12, 17), QTime(15, 30));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();
        DesktopPlatform platform;
        auto task = platform.pickFileToOpen(h->app.get(), u"Abrir"_s, QString());
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = h->app->findChild<QFileDialog *>()) != nullptr);
        dialog->setDirectory(folder.path());
        auto *details = dialog->findChild<QTreeView *>(u"treeView"_s);
        QVERIFY(details);
        QString shown;
        QTRY_VERIFY([&] {
            const QAbstractItemModel *model = details->model();
            const QModelIndex root = details->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                if (model->index(row, 0, root).data().toString() == u"datos.csv"_s) {
                    shown = model->index(row, 3, root).data().toString();
                    return true;
                }
            }
            return false;
        }());
        dialog->reject();
        const std::optional<QString> chosen = runSync(std::move(task));
        QLocale::setDefault(QLocale::system());
        QVERIFY(!chosen);
        QCOMPARE(shown, QLocale(QLocale::Spanish, QLocale::Spain).toString(modified, QLocale::ShortFormat));
#endif
    }

    void scrollBarsShowOnWhitePages_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("help") << u"/help"_s;
        QTest::newRow("about") << u"/about"_s;
        QTest::newRow("project form") << u"/project-form"_s;
    }

    void scrollBarsShowOnWhitePages()
    {
        QFETCH(QString, route);
        h->app->resize(h->app->minimumSize());
        h->navigator()->pushNamed(route);
        if (auto *help = h->top<HelpScreen>()) {
            for (CollapsibleSection *section : help->sections()) {
                section->setExpanded(true);
            }
        }
        auto *scroll = h->navigator()->top()->findChild<QScrollArea *>();
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        const QImage shot = grabWindow(h->app.get());
        QScrollBar *bar = scroll->verticalScrollBar();
        const QRect inWindow(bar->mapTo(h->app.get(), QPoint(0, 0)), bar->size());
        // The handle stands out from the white page.
        QVERIFY(countPixels(shot, inWindow, true, 200) > 100);
        // Even at the smallest window, the page never needs a sideways scroll, and wrapped texts (section
        // titles, long links) get the height their lines need.
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        for (const int width : {h->app->minimumWidth(), 1100}) {
            h->app->resize(width, 480);
            for (int i = 0; i < 3; ++i) {
                QApplication::processEvents();
            }
            for (WrappingLabel *label : scroll->widget()->findChildren<WrappingLabel *>()) {
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
            }
        }
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
