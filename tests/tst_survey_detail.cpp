/*
 * Runs the survey detail screen in a whole application window and checks what it shows and does
 * for surveys stored beforehand. init() gives each data row a new harness and a project with its
 * own question texts; a case then stores its survey through a holder, opens the screen with
 * openDetail(), which waits for loading to end, and reads the cards by position. That position is
 * part of what is tested: satisfaction index, id, origin, three question answers, then the open
 * answers. The survey has to be stored before the screen opens, because a survey known only from
 * the navigation argument ends in the error state. Cases that act on the screen go through its
 * menu and then poll, as its answer may come only once the event loop has run.
 */
#include "core/isi_calculator.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/surveys/radial_group.h"
#include "ui/surveys/survey_detail_screen.h"
#include "ui/surveys/survey_edit_screen.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGlyphRun>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The card must hold a label named cardTitle, since findChild() gives null for a missing one and
// the result is used directly.
QString titleOf(QWidget *card)
{
    return card->findChild<QLabel *>(u"cardTitle"_s)->text();
}

QString subtitleOf(QWidget *card)
{
    return card->findChild<QLabel *>(u"cardSubtitle"_s)->text();
}

// How many pixels of the colour a picture of the whole window holds inside the widget's area.
int pixelsOf(QWidget *window, QWidget *widget, const QColor &colour)
{
    // Grabs the window rather than the widget, so the background and anything lying over the
    // widget count as the user sees them. The widget's area is in window coordinates and serves
    // directly as image coordinates, which holds at a device pixel ratio of 1.
    const QImage shot = window->grab().toImage();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    int count = 0;
    // QRect::bottom() and right() are the last row and column inside the area, so the loops
    // include them: a height of 10 from top 5 runs over rows 5 to 14.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Only an exact match counts, so the blended pixels at the edges of smooth text are
            // left out.
            count += shot.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

} // namespace

// The survey detail screen: its cards, following the holders, and deletion from its menu.
class TestSurveyDetail : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiHarness> h;
    // The copy whose id the surveys refer to; init() fills it again before each case.
    Project project;

    SurveyDetailScreen *openDetail(const Survey &survey)
    {
        h->navigator()->pushNamed(u"/survey-detail"_s, QVariant::fromValue(survey));
        auto *detail = h->top<SurveyDetailScreen>();
        // A failing QTRY_VERIFY executes a bare return, which does not compile in a function that
        // returns a value, so it sits in a lambda. Both the loaded and the error state end the
        // wait; after a timeout the case is marked failed, yet the pointer is still returned.
        [&] { QTRY_VERIFY(detail->state() != SurveyDetailScreen::State::Loading); }();
        return detail;
    }

    // Chooses the delete entry and polls until the confirmation is up. The condition assigns
    // dialog at each try, so the last search result is what is returned, null if no dialog came.
    QDialog *askToDelete(SurveyDetailScreen *detail)
    {
        [&] { QVERIFY(chooseMenuEntry(detail, u"deleteAction"_s)); }();
        QDialog *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = findDialog(u"confirmDialog"_s)) != nullptr); }();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        h = std::make_unique<GuiHarness>();
        project = sampleProject(u"Metodología"_s);
        project.factibilityQuestion = u"¿Factible?"_s;
        project.viabilityQuestion = u"¿Viable?"_s;
        project.qualityQuestion = u"¿Calidad?"_s;
        project.openQuestion1 = u"¿Valioso?"_s;
        project.openQuestion2 = u"¿Mejoras?"_s;
        h->projects->addProject(project);
    }
    // Destroys the harness before the next init(). The assignment there builds the new harness
    // first and drops the old one afterwards, so without this two would exist at once.
    void cleanup() { h.reset(); }

    // Six cards are always expected, plus one for each open answer that is not empty. A missing
    // answer and an empty string count alike, while two spaces are an answer of their own: 6 + 1 =
    // 7.
    void cards_data()
    {
        QTest::addColumn<std::optional<QString>>("open1");
        QTest::addColumn<std::optional<QString>>("open2");
        QTest::addColumn<int>("count");
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>() << 6;
        QTest::newRow("empty") << std::optional<QString>(u""_s) << std::optional<QString>(u""_s) << 6;
        QTest::newRow("spaces only") << std::optional<QString>(u"  "_s) << std::optional<QString>() << 7;
        QTest::newRow("both") << std::optional<QString>(u"Lo práctico"_s) << std::optional<QString>(u"Más casos"_s)
                              << 8;
    }

    void cards()
    {
        QFETCH(std::optional<QString>, open1);
        QFETCH(std::optional<QString>, open2);
        QFETCH(int, count);
        // The answers 2, 3 and 6 are the ones expected below as "No sé", "No" and "No sé qué
        // decir", with an index that is "No definida".
        Survey s = sampleSurvey(project.id, 2, 3, 6);
        s.openAnswer1 = open1;
        s.openAnswer2 = open2;
        h->surveys->addSurvey(s);
        SurveyDetailScreen *detail = openDetail(s);
        QCOMPARE(detail->title(), u"Detalle de Encuesta"_s);
        QVERIFY(detail->centerTitle());
        const QList<QWidget *> cards = detail->cards();
        QCOMPARE(cards.size(), count);
        QCOMPARE(titleOf(cards[0]), u"Índice de Satisfacción Individual"_s);
        QCOMPARE(subtitleOf(cards[0]), u"No definida"_s);
        QCOMPARE(titleOf(cards[2]), u"Origen: Local (introducida manualmente)"_s);
        QCOMPARE(subtitleOf(cards[2]), u"Esta encuesta fue introducida manualmente por el investigador."_s);
        QCOMPARE((QStringList {titleOf(cards[3]), subtitleOf(cards[3]), titleOf(cards[4]), subtitleOf(cards[4]),
                               titleOf(cards[5]), subtitleOf(cards[5])}),
                 (QStringList {u"No sé"_s, u"¿Factible?"_s, u"No"_s, u"¿Viable?"_s, u"No sé qué decir"_s,
                               u"¿Calidad?"_s}));
        // Card 6 exists only from seven cards on, and the rows with that count set open1, so it
        // can be dereferenced. In the row with spaces the title must be those same spaces,
        // untrimmed.
        if (count >= 7) {
            QCOMPARE(titleOf(cards[6]), *open1);
            QCOMPARE(subtitleOf(cards[6]), u"¿Valioso?"_s);
        }
        if (count == 8) {
            QCOMPARE(titleOf(cards[7]), *open2);
            QCOMPARE(subtitleOf(cards[7]), u"¿Mejoras?"_s);
            saveShot(h->app.get(), u"survey-detail"_s);
        }
    }

    void emojiAndControlCharactersAreDrawn_data()
    {
        QTest::addColumn<QString>("middle");
        QTest::addColumn<bool>("blank");
        QTest::newRow("thumbs up, skin tone") << u"👍🏽"_s << false;
        QTest::newRow("party popper") << u"🎉"_s << false;
        QTest::newRow("control character") << QString(QChar(0x01)) << true;
        QTest::newRow("escape") << QString(QChar(0x1B)) << true;
    }

    // The answer is drawn in the window as the user sees it, compared with the same label showing an empty box
    // (a character no font has) and a blank in its place.
    void emojiAndControlCharactersAreDrawn()
    {
        QFETCH(QString, middle);
        QFETCH(bool, blank);
        Survey s = sampleSurvey(project.id, 2, 3, 6);
        s.openAnswer1 = u"A"_s + middle + u"B"_s;
        h->surveys->addSurvey(s);
        SurveyDetailScreen *detail = openDetail(s);
        // Cards 0 to 5 are the fixed ones, so the first open answer is at 6.
        QWidget *card = detail->cards()[6];
        auto *label = card->findChild<QLabel *>(u"cardTitle"_s);
        // Shows a text in the label and cuts the label's area out of a picture of the window.
        // Events are processed first so that a changed layout is in place before position and size
        // are read.
        const auto shot = [&](const QString &text) {
            label->setText(text);
            QApplication::processEvents();
            const QImage window = h->app->grab().toImage();
            return window.copy(QRect(label->mapTo(h->app.get(), QPoint(0, 0)), label->size()));
        };
        // Taken from the label, not from the survey, so that whatever the screen changes for
        // display is part of the comparison.
        const QString shown = label->text();
        const QImage answer = shot(shown);
        // size() counts UTF-16 units, so the thumb with its skin tone (two code points, four
        // units) is set against four boxes, and the party popper against two.
        const QImage box = shot(u"A"_s + QString(middle.size(), QChar(0xE000)) + u"B"_s);
        const QImage space = shot(u"A B"_s);
        // The last shot left "A B" in the label; the saved picture should show the answer.
        label->setText(shown);
        saveShot(h->app.get(), u"survey-detail-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(answer != box);
        if (blank) {
            QCOMPARE(answer, space);
        } else {
            QVERIFY(answer != space);
            // Drawn from the bundled emoji font.
            QTextLayout layout(middle, label->font());
            // glyphRuns() has nothing to return until at least one line has been laid out.
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            QVERIFY(!runs.isEmpty());
            // The label's font is only the one asked for; Qt may fall back to another for
            // characters it lacks, so the font really used is read from each run. Glyph index 0 is
            // a font's missing-glyph entry.
            for (const QGlyphRun &run : runs) {
                QCOMPARE(run.rawFont().familyName(), u"Noto Emoji"_s);
                QVERIFY(!run.glyphIndexes().contains(0));
            }
        }
        // The stored answer is untouched.
        QCOMPARE(DatabaseHelper::instance().getSurveyById(s.id).openAnswer1, s.openAnswer1);
    }

    void idIsiAndOrigin()
    {
        Survey s = sampleSurvey(project.id, 3, 3, 5);
        // Stored in lower case so that the upper case on the card can only come from the screen.
        s.id = s.id.toLower();
        s.origin = u"csv"_s;
        h->surveys->addSurvey(s);
        SurveyDetailScreen *detail = openDetail(s);
        const QList<QWidget *> cards = detail->cards();
        QCOMPARE(titleOf(cards[1]), s.id.toUpper());
        // Makes sure the id contains a letter; with digits alone the comparison above would hold
        // without any conversion.
        QVERIFY(titleOf(cards[1]) != s.id);
        QCOMPARE(subtitleOf(cards[1]), u"ID de Encuesta"_s);
        const QFont idFont = cards[1]->findChild<QLabel *>(u"cardTitle"_s)->font();
        QCOMPARE(idFont.family(), u"Roboto Mono"_s);
        QVERIFY(idFont.bold());
        QCOMPARE(titleOf(cards[2]), u"Origen: URL/CSV"_s);
        QCOMPARE(subtitleOf(cards[2]), u"Esta encuesta proviene de una importación desde un archivo CSV o URL."_s);

        auto *isi = cards[0]->findChild<QLabel *>(u"isiValue"_s);
        QCOMPARE(isi->text(), u"5"_s);
        QCOMPARE(subtitleOf(cards[0]), u"Clara insatisfacción"_s);
        QCOMPARE(isi->font().pixelSize(), 37);
        QCOMPARE(isi->font().weight(), QFont::Black);
        QCOMPARE(isi->font().family(), u"Noto Sans"_s);
        // The digits are drawn in the primary blue, at the card's right end.
        QTRY_VERIFY(pixelsOf(h->app.get(), isi, Theme::primary) > 50);
        QVERIFY(isi->mapTo(cards[0], QPoint(0, 0)).x() > cards[0]->width() / 2);
        saveShot(h->app.get(), u"survey-detail-csv"_s);
    }

    // The comparison of the origin is case-sensitive: "Local" with a capital is not taken as local
    // and gets the title of an import.
    void originOtherThanExactlyLocal()
    {
        Survey s = sampleSurvey(project.id);
        s.origin = u"Local"_s;
        h->surveys->addSurvey(s);
        QCOMPARE(titleOf(openDetail(s)->cards()[2]), u"Origen: URL/CSV"_s);
    }

    void fallbackTitles()
    {
        // The project is in the file but not in the holder's list.
        const Project elsewhere = sampleProject(u"Fuera"_s);
        // Written straight to the database after the harness was built, which bypasses the
        // projects holder. The screen then finds no question texts and uses its fixed subtitles.
        DatabaseHelper::instance().insertProject(elsewhere);
        Survey s = sampleSurvey(elsewhere.id, 3, 2, 4);
        s.openAnswer2 = u"b"_s;
        h->surveys->addSurvey(s);
        const QList<QWidget *> cards = openDetail(s)->cards();
        // Only the second open answer is set here, so eight cards also rely on sampleSurvey()
        // filling in the first.
        QCOMPARE(cards.size(), 8);
        QCOMPARE((QStringList {titleOf(cards[3]), titleOf(cards[4]), titleOf(cards[5])}),
                 (QStringList {u"No"_s, u"No sé"_s, u"Menos calidad de lo esperado"_s}));
        QCOMPARE((QStringList {subtitleOf(cards[3]), subtitleOf(cards[4]), subtitleOf(cards[5]), subtitleOf(cards[6]),
                               subtitleOf(cards[7])}),
                 (QStringList {u"Factibilidad"_s, u"Viabilidad"_s, u"Calidad"_s, u"Aspectos valiosos"_s,
                               u"Sugerencias"_s}));
    }

    void readFailureIsShown()
    {
        // Never added to the holder, so the screen gets a survey as its argument but finds none
        // when it reads the storage.
        const Survey notStored = sampleSurvey(project.id);
        SurveyDetailScreen *detail = openDetail(notStored);
        QCOMPARE(detail->state(), SurveyDetailScreen::State::Error);
        auto *error = detail->findChild<QLabel *>(u"readErrorLabel"_s);
        QCOMPARE(error->text(), u"Error: Exception: No se pudo cargar la encuesta"_s);
        QVERIFY(error->isVisible());
        QVERIFY(detail->menuButton()->isVisible());
    }

    void menuEntries()
    {
        const Survey s = sampleSurvey(project.id);
        h->surveys->addSurvey(s);
        SurveyDetailScreen *detail = openDetail(s);
        QStringList entries;
        for (QAction *action : detail->menu()->actions()) {
            // Key and text are joined so that one comparison covers the entries, their wording and
            // their order.
            entries << action->data().toString() + u":"_s + action->text();
        }
        QCOMPARE(entries, (QStringList {u"edit:Editar encuesta"_s, u"delete:Eliminar encuesta"_s}));
        QVERIFY(detail->menuButton()->isVisible());
    }

    void followsAnEditWithoutUserAction()
    {
        Survey s = sampleSurvey(project.id, 1, 1, 1);
        s.openAnswer2 = u"b"_s;
        h->surveys->addSurvey(s);
        SurveyDetailScreen *detail = openDetail(s);
        QCOMPARE(titleOf(detail->cards()[3]), u"Sí"_s);
        QVERIFY(chooseMenuEntry(detail, u"editAction"_s));
        auto *edit = h->top<SurveyEditScreen>();
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->argument(), s.id);
        // The field is changed only once the stored answers are in, so that the save starts from
        // them.
        QTRY_COMPARE(edit->state(), SurveyEditScreen::State::Loaded);
        edit->fields().question1->setFieldValue(3);
        edit->_saveChanges();
        QCOMPARE(h->top<SurveyDetailScreen>(), detail);
        // The cards are asked for again at each try, so the check does not depend on the screen
        // keeping the same card widgets after a change.
        QTRY_COMPARE(titleOf(detail->cards()[3]), u"No"_s);
        // Worked out from the answers after the edit, 3, 1 and 1, to show that the index follows
        // along with the titles.
        QCOMPARE(detail->cards()[0]->findChild<QLabel *>(u"isiValue"_s)->text(),
                 QString::number(calculateISI(3, 1, 1)));

        // A change made elsewhere shows too, as soon as a holder notifies.
        Project reworded = project;
        reworded.factibilityQuestion = u"¿Es factible?"_s;
        h->projects->updateProject(reworded);
        QTRY_COMPARE(subtitleOf(detail->cards()[3]), u"¿Es factible?"_s);
    }

    // The answer is the text of the button to click, apart from two special values: "Esc" presses
    // the key and an empty string closes the dialog. Only "Eliminar" may delete.
    void deletion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << u"Eliminar"_s << true;
        QTest::newRow("no") << u"Cancelar"_s << false;
        QTest::newRow("dismissed with Esc") << u"Esc"_s << false;
        QTest::newRow("window closed") << QString() << false;
    }

    void deletion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        const Survey s = sampleSurvey(project.id);
        h->surveys->addSurvey(s);
        SurveyDetailScreen *detail = openDetail(s);
        QDialog *dialog = askToDelete(detail);
        QCOMPARE(dialog->windowTitle(), u"Eliminar Encuesta"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"confirmText"_s)->text(),
                 u"¿Estás seguro de que deseas eliminar esta encuesta?"_s);
        if (deleted) {
            saveShot(dialog, u"survey-delete-dialog"_s);
        }
        if (answer.isEmpty()) {
            dialog->close();
        } else if (answer == u"Esc"_s) {
            // Wherever the keyboard focus is, Esc answers the question and leaves the screen open.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == answer) {
                    button->click();
                }
            }
        }
        if (deleted) {
            // top() gives null once the screen in front is of another type, which here means the
            // detail screen has closed.
            QTRY_VERIFY(h->top<SurveyDetailScreen>() == nullptr);
            QCOMPARE(h->messages, QStringList {u"Encuesta eliminada"_s});
            QVERIFY(DatabaseHelper::instance().getSurveysByProject(project.id).isEmpty());
            QVERIFY(h->surveys->surveys().isEmpty());
        } else {
            QTRY_VERIFY(findDialog(u"confirmDialog"_s) == nullptr);
            // That nothing happens cannot be polled for, so a late deletion or message gets 50 ms
            // to show up before the checks below.
            QTest::qWait(50);
            QCOMPARE(h->top<SurveyDetailScreen>(), detail);
            QVERIFY(h->messages.isEmpty());
            QCOMPARE(DatabaseHelper::instance().getSurveysByProject(project.id), QList<Survey> {s});
        }
    }
};

// Supplies main() with an application object for the widgets. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSurveyDetail)
#include "tst_survey_detail.moc"
