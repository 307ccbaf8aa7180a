// Measures the project screen with one very large project: opening it, a refresh, a change of sort or filter,
// and scrolling (with the heap allocations made while the list paints).
// Usage: bench_project_screen [surveys] [repeats]
#include "bench_support.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/surveys/survey_delegate.h"
#include "ui/surveys/survey_list_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

using namespace Qt::StringLiterals;

// Every heap allocation of the program passes here, so the paint loop's can be counted.
namespace {
// Atomic because worker threads allocate too while the main thread counts. Its constant
// initialisation means that allocations made by other static objects before main() are counted
// from a valid zero.
std::atomic<long long> g_allocations {0};
}

// Replaces the global operator. The default array and nothrow forms forward to it, so they are
// counted as well; memory that a library takes with malloc directly is not.
void *operator new(std::size_t size)
{
    ++g_allocations;
    // malloc(0) may return null, which would look like a failure here, while new must give a real
    // pointer even for zero bytes; so one byte is asked for.
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Has to be replaced along with new: the memory came from malloc, so it must go back through free,
// which accepts null.
void operator delete(void *p) noexcept
{
    std::free(p);
}
// The compiler may call this sized form when it knows the object's size. It must release in the
// same way as the other one; free needs no size.
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = intArgument(argc, argv, 1, 100000);
    // At least one round, so that the medians below have a sample to work on.
    const int repeats = std::max(1, intArgument(argc, argv, 2, 5));

    GuiHarness h;
    h.app->resize(1100, 800);
    const Project project = sampleProject(u"Bench"_s);
    h.projects->addProject(project);
    const QList<Survey> surveys = spreadSurveys(project.id, count, 0, true);
    DatabaseHelper::instance().runTransaction(
        [&surveys](SQLite::Database &db) { DatabaseHelper::insertSurveys(db, surveys); });
    std::printf("surveys in the project: %d, repeats: %d (median shown)\n", count, repeats);

    std::vector<double> read, model, open, refresh, refreshShown;
    const auto wanted = [] { return true; };
    for (int r = 0; r < repeats; ++r) {
        std::optional<SurveyRows> got;
        read.push_back(timeMs(
            [&] { got = DatabaseHelper::readSurveyRows(DatabaseHelper::instance().database(), project.id, wanted); }));
        // The optional is tested before it is used, and a read that gave nothing is reported as 0
        // rows. A short read ends the run, since its times would stand for a smaller list.
        if (!got || qsizetype(got->rows.size()) != count) {
            std::fprintf(stderr, "read %lld of %d surveys\n", got ? static_cast<long long>(got->rows.size()) : 0LL,
                         count);
            return 1;
        }
        // A new model each round, so no round starts with the rows of the one before. It is
        // destroyed after the timing has ended.
        SurveyListModel m;
        model.push_back(timeMs([&] { m.setRows(std::move(*got)); }));
    }
    for (int r = 0; r < repeats; ++r) {
        // From the push until the panels and the first rows have been painted.
        ProjectDetailScreen *screen = nullptr;
        open.push_back(timeMs([&] {
            screen = static_cast<ProjectDetailScreen *>(h.navigator()->pushNamed(u"/project-detail"_s,
                                                                                 QVariant::fromValue(project)));
            // Polls without sleeping, so the time ends as soon as the screen reports itself
            // loaded. The events must be processed here because no event loop is running.
            while (!screen->isLoaded()) {
                QApplication::processEvents();
            }
            h.app->repaint();
        }));
        if (screen->model()->rowCount() != count) {
            std::fprintf(stderr, "listed %d of %d surveys\n", screen->model()->rowCount(), count);
            return 1;
        }
        QApplication::processEvents();
        refresh.push_back(timeMs([&] {
            // Taken before refresh() is called: a generation read afterwards could already be the
            // new one, and the loop would then wait for a change that had passed.
            const quint64 generation = screen->model()->readGeneration();
            screen->refresh();
            while (screen->model()->readGeneration() == generation) {
                QApplication::processEvents();
            }
            h.app->repaint();
        }));
        QApplication::processEvents();
        // Read outside the timing, so that only showing the rows and painting them are measured.
        std::optional<SurveyRows> again =
            DatabaseHelper::readSurveyRows(DatabaseHelper::instance().database(), project.id, wanted);
        QApplication::processEvents();
        refreshShown.push_back(timeMs([&] {
            screen->showRead(std::move(*again));
            h.app->repaint();
        }));
        QApplication::processEvents();
        h.navigator()->pop();
        // The closed screen and its read are freed here, not inside the next measurement.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // processEvents() does not deliver DeferredDelete events by itself, hence the explicit
        // call before it.
        QApplication::processEvents();
    }
    std::printf("read the list rows and counts (database): %6.1f ms\n", median(read));
    std::printf("list rows prepared, filtered, sorted:    %8.1f ms\n", median(model));
    std::printf("open the screen until painted:           %8.1f ms\n", median(open));
    std::printf("refresh until painted:                   %8.1f ms\n", median(refresh));
    std::printf("  of which the screen's part, after the read: %5.1f ms\n", median(refreshShown));

    // This screen stays open for all the measurements that follow, and its opening is not timed.
    auto *screen = static_cast<ProjectDetailScreen *>(
        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project)));
    while (!screen->isLoaded()) {
        QApplication::processEvents();
    }
    h.app->repaint();
    std::vector<double> sort, filter, clear;
    SurveyFilter narrow;
    narrow.selectedIsis = {2, 1};
    narrow.startDate = QDate(2022, 1, 1);
    narrow.endDate = QDate(2023, 7, 1);
    for (int r = 0; r < repeats; ++r) {
        // Every option adds a sample in each round, so the median printed is over all the sort
        // orders together.
        for (SortOption option : allSortOptions()) {
            sort.push_back(timeMs([&] {
                screen->setSortOption(option);
                h.app->repaint();
            }));
        }
        filter.push_back(timeMs([&] {
            screen->setFilter(narrow);
            h.app->repaint();
        }));
        // Removing the filter in each round also lets the next one start from the full list.
        clear.push_back(timeMs([&] {
            screen->setFilter(SurveyFilter {});
            h.app->repaint();
        }));
    }
    std::printf("change of sort order until painted:      %8.1f ms\n", median(sort));
    // The row count comes from applying the filter once more, untimed, and removing it again, so
    // the scrolling below has the full list.
    std::printf("filter by ISI and dates until painted:   %8.1f ms (%d rows)\n", median(filter), [&] {
        screen->setFilter(narrow);
        const int rows = screen->model()->rowCount();
        screen->setFilter(SurveyFilter {});
        return rows;
    }());
    std::printf("filter removed until painted:            %8.1f ms\n", median(clear));

    // Scrolling: one page at a time through the list, each page painted at once.
    auto *list = screen->findChild<QListView *>(u"surveyList"_s);
    QScrollBar *bar = list->verticalScrollBar();
    const int pages = 200;
    const int rowsPerPage = std::max(1, list->viewport()->height() / 68);
    std::vector<double> frames;
    long long paintAllocations = 0;
    for (int i = 1; i <= pages; ++i) {
        // Multiplied in 64 bits: a maximum of 20,000,000 times 200 would overflow an int. With a
        // maximum of 1000 the first step goes to 5, and the last lands exactly on the end.
        bar->setValue(int(qint64(bar->maximum()) * i / pages));
        const long long before = g_allocations.load();
        // repaint() paints before it returns, where update() would only schedule it, so both the
        // time and the count cover the painting. Moving the bar stays outside both.
        frames.push_back(timeMs([&] { list->viewport()->repaint(); }));
        paintAllocations += g_allocations.load() - before;
    }
    std::printf("scroll: one page painted:                %8.2f ms (%d rows a page)\n", median(frames), rowsPerPage);
    std::printf("scroll: heap allocations per page painted: %6.1f (the whole viewport's paint, Qt's own included)\n",
                double(paintAllocations) / double(pages));

    // The delegate alone, row after row on one painter: what painting a row costs beyond the view's frame.
    {
        QImage image(800, SurveyDelegate::kRowHeight, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(list);
        // Must follow initFrom(), which sets the rectangle to the whole list's.
        option.rect = image.rect();
        QAbstractItemDelegate *delegate = list->itemDelegate();
        SurveyListModel *model = screen->model();
        // Fewer rows than the delegate keeps, as on a screen scrolled back and forth.
        const int rows = std::min(300, model->rowCount());
        const auto paintRows = [&] {
            for (int row = 0; row < rows; ++row) {
                delegate->paint(&painter, option, model->index(row));
            }
        };
        long long before = g_allocations.load();
        double ms = timeMs(paintRows);
        std::printf("row paint, first time (delegate only):   %8.4f ms, %.2f heap allocations a row\n", ms / rows,
                    double(g_allocations.load() - before) / rows);
        // Read again so that the printing above is not counted. The second pass paints the same
        // rows, so its difference from the first shows what is saved once they have been painted.
        before = g_allocations.load();
        ms = timeMs(paintRows);
        std::printf("row painted again (delegate only):       %8.4f ms, %.2f heap allocations a row\n", ms / rows,
                    double(g_allocations.load() - before) / rows);
    }
    return 0;
}
