// Measures the open answers' coding screen with one very large project: opening it until painted (the read, the
// grouping and the word counts run on a worker), the window's longest stall meanwhile, and a category put on and
// taken off an answer from the keyboard until painted. Answers are all different, the hardest case for the list.
// Usage: bench_open_answers [surveys] [repeats]
#include "bench_support.h"
#include "storage/answer_category_store.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/answers/open_answers_screen.h"
#include "ui/answers/open_question_pane.h"

#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = intArgument(argc, argv, 1, 100000);
    const int repeats = std::max(1, intArgument(argc, argv, 2, 5));

    GuiHarness h;
    h.app->resize(1100, 800);
    const Project project = sampleProject(u"Bench"_s);
    h.projects->addProject(project);
    QList<Survey> surveys = spreadSurveys(project.id, count, 0, true);
    const QStringList words {u"clases"_s, u"prácticas"_s, u"profesor"_s, u"ejemplos"_s, u"materiales"_s,
                             u"horario"_s, u"laboratorio"_s, u"evaluación"_s, u"plataforma"_s, u"tiempo"_s};
    for (int i = 0; i < surveys.size(); ++i) {
        // About twelve words each, and a number that makes every answer one of its own.
        QString text = u"Me gustaron"_s;
        for (int w = 0; w < 11; ++w) {
            text += u' ' + words[(i * 7 + w * 3 + i / 11) % words.size()];
        }
        surveys[i].openAnswer1 = text + u" número "_s + QString::number(i);
        surveys[i].openAnswer2 = u"Más "_s + words[i % words.size()];
    }
    DatabaseHelper::instance().runTransaction(
        [&surveys](SQLite::Database &db) { DatabaseHelper::insertSurveys(db, surveys); });
    surveys.clear();
    SQLite::Database &db = DatabaseHelper::instance().database();
    AnswerCategoryStore::addCategory(db, project.id, 0, u"Prácticas"_s);
    std::printf("surveys in the project: %d (every first answer different), repeats: %d (median shown)\n", count,
                repeats);

    std::vector<double> open, stall, toggle;
    for (int r = 0; r < repeats; ++r) {
        OpenAnswersScreen *screen = nullptr;
        StallProbe probe;
        open.push_back(timeMs([&] {
            screen = static_cast<OpenAnswersScreen *>(
                h.navigator()->pushNamed(u"/open-answers"_s, QVariant::fromValue(project)));
            // Waits as the window does, asleep in its event loop, so the worker has the processor.
            QEventLoop wait;
            QObject::connect(screen, &OpenAnswersScreen::loaded, &wait, &QEventLoop::quit);
            if (!screen->isLoaded()) {
                wait.exec();
            }
            h.app->repaint();
        }));
        stall.push_back(probe.longestMs());
        QTableView *view = screen->pane(0)->answerView();
        if (view->model()->rowCount() != count) {
            std::fprintf(stderr, "listed %d of %d answers\n", view->model()->rowCount(), count);
            return 1;
        }
        for (int t = 0; t < 2; ++t) {
            toggle.push_back(timeMs([&] {
                QTest::keyClick(view, Qt::Key_1);
                h.app->repaint();
            }));
        }
        h.navigator()->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    // One measure per line, its name first (bench/run reads them).
    std::printf("open %.1f\n", median(open));
    std::printf("stall %.1f\n", median(stall));
    std::printf("toggle %.1f\n", median(toggle));
    return 0;
}
