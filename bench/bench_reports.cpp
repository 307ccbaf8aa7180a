// Measures the reports at research-group sizes: the PDF of a large project (layout, PDF bytes, pages,
// size) and the CSV of a very large one, each after reading the surveys from the database.
// Usage: bench_reports [pdf surveys] [csv surveys] [repeats]
//        bench_reports xlsx [surveys] [repeats]   the Excel workbook alone (bench/run reads its peak memory)
//        bench_reports sav [surveys] [repeats]    the SPSS data file alone
//        bench_reports docx [surveys] [repeats]   the Word report alone, without and with its appendix
//        bench_reports pdfprep <dir> [surveys]    a database of one project of that many surveys in the folder
//                                                 and rows.csv, the same rows as the CSV export; prints the
//                                                 project's id
//        bench_reports pdfproc <db> <project id> <pdf>   the PDF report written as the program writes it, the
//                                                 process started for it alone (bench/run times it)
#include "bench_support.h"
#include "core/isi_calculator.h"
#include "core/project_results.h"
#include "services/csv_export.h"
#include "services/open_answer_report.h"
#include "services/pdf_export.h"
#include "services/sav_export.h"
#include "services/word_report.h"
#include "services/xlsx_export.h"
#include "storage/database_helper.h"
#include "support/fake_platform.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Surveys as a real sheet gives them: varied codes, open answers of a sentence or two, a few with commas,
// quotes and line breaks.
QList<Survey> makeSurveys(const Project &project, int count)
{
    QList<Survey> surveys;
    surveys.reserve(count);
    for (int i = 0; i < count; ++i) {
        Survey s = sampleSurvey(project.id, 1 + i % 3, 1 + i / 3 % 3, 1 + i / 9 % 6);
        s.openAnswer1 = u"Respuesta abierta número %1: el curso me ayudó a entender mejor la materia"_s.arg(i);
        s.openAnswer2 = i % 10 == 0 ? u"Más práctica, \"ejemplos\" reales\ny menos teoría"_s : u"Nada que agregar"_s;
        s.origin = i % 2 ? u"csv"_s : u"local"_s;
        surveys.append(s);
    }
    return surveys;
}

// The project's surveys as the reports get them: stored, then read back.
QList<Survey> storedSurveys(const Project &project, int count, double *readMs)
{
    DatabaseHelper &db = DatabaseHelper::instance();
    db.insertProject(project);
    const QList<Survey> made = makeSurveys(project, count);
    db.runTransaction([&](SQLite::Database &connection) { DatabaseHelper::insertSurveys(connection, made); });
    QList<Survey> read;
    *readMs = timeMs([&] { read = db.getSurveysByProject(project.id); });
    return read;
}

// A fresh database with one project whose surveys come from a published sheet, `count` of them stored; gives
// them as the reports get them.
struct StoredProject
{
    Project project;
    QList<Survey> surveys;
    double readMs = 0;
};

StoredProject storeSheetProject(FakePlatform &platform, const QString &name, int count)
{
    resetDatabase(platform);
    DatabaseHelper::instance().database();
    StoredProject stored {sampleProject(name), {}, 0};
    stored.project.csvUrl = u"https://docs.google.com/spreadsheets/d/e/2PACX-1vExample/pub?output=csv"_s;
    stored.surveys = storedSurveys(stored.project, count, &stored.readMs);
    return stored;
}

// The workbook of a very large project, from the stored surveys to its bytes.
int workbook(int surveys, int repeats)
{
    FakePlatform platform;
    const StoredProject stored = storeSheetProject(platform, u"Encuesta nacional"_s, surveys);
    const double before = peakMemoryMiB();
    std::vector<double> writeMs;
    std::vector<double> cpuMs;
    qsizetype bytes = 0;
    for (int r = 0; r < repeats; ++r) {
        // The processor time too: on a shared machine the wall time also counts the waits for a core.
        const std::clock_t start = std::clock();
        writeMs.push_back(timeMs([&] { bytes = XlsxExport::workbookBytes(stored.project, stored.surveys).size(); }));
        cpuMs.push_back(1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    std::printf("read %6d surveys:          %9.1f ms\n", surveys, stored.readMs);
    std::printf("xlsx %.1f\nxlsx_cpu %.1f\n", median(writeMs), median(cpuMs));
    std::printf("Excel workbook:               %9.1f ms, %.1f MiB\n", median(writeMs), double(bytes) / (1024 * 1024));
    std::printf("xlsx_peak_before %.1f\nxlsx_peak_after %.1f\n", before, peakMemoryMiB());
    DatabaseHelper::instance().close();
    DatabaseHelper::instance().setHost(nullptr);
    return 0;
}

// The SPSS data file of a very large project, from the stored surveys to its bytes.
int spssFile(int surveys, int repeats)
{
    FakePlatform platform;
    const StoredProject stored = storeSheetProject(platform, u"Encuesta nacional"_s, surveys);
    std::vector<double> writeMs;
    std::vector<double> cpuMs;
    qsizetype bytes = 0;
    for (int r = 0; r < repeats; ++r) {
        const std::clock_t start = std::clock();
        writeMs.push_back(timeMs([&] { bytes = SavExport::savBytes(stored.project, stored.surveys).size(); }));
        cpuMs.push_back(1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    std::printf("read %6d surveys:          %9.1f ms\n", surveys, stored.readMs);
    std::printf("sav %.1f\nsav_cpu %.1f\n", median(writeMs), median(cpuMs));
    std::printf("SPSS data file:               %9.1f ms, %.1f MiB\n", median(writeMs), double(bytes) / (1024 * 1024));
    DatabaseHelper::instance().close();
    DatabaseHelper::instance().setHost(nullptr);
    return 0;
}

// The Word report of a very large project, from the stored surveys to its bytes: its figures computed, the document
// made and zipped; then the same with the appendix of every open answer.
int wordReport(int surveys, int repeats)
{
    Theme::registerFonts();
    FakePlatform platform;
    const StoredProject stored = storeSheetProject(platform, u"Encuesta nacional"_s, surveys);
    std::vector<double> plainMs;
    std::vector<double> appendixMs;
    qsizetype plainBytes = 0;
    qsizetype appendixBytes = 0;
    for (int r = 0; r < repeats; ++r) {
        plainMs.push_back(timeMs([&] {
            const ProjectResults results = ProjectResults::compute(stored.project, stored.surveys);
            plainBytes = WordReport::projectDocx(results, {}).size();
        }));
        appendixMs.push_back(timeMs([&] {
            const ProjectResults results = ProjectResults::compute(stored.project, stored.surveys);
            appendixBytes = WordReport::projectDocx(results, stored.surveys).size();
        }));
    }
    std::printf("read %6d surveys:          %9.1f ms\n", surveys, stored.readMs);
    std::printf("docx %.1f\ndocx_appendix %.1f\n", median(plainMs), median(appendixMs));
    std::printf("Word report:                  %9.1f ms, %.1f KiB\n", median(plainMs), double(plainBytes) / 1024);
    std::printf("Word report with appendix:    %9.1f ms, %.1f MiB\n", median(appendixMs),
                double(appendixBytes) / (1024 * 1024));
    DatabaseHelper::instance().close();
    DatabaseHelper::instance().setHost(nullptr);
    return 0;
}

int preparePdfProject(const QString &dir, int surveys)
{
    FolderHost host(dir);
    useDatabase(host, QDir(dir).filePath(u"tamsel_20240101_ABCDEFGH_20240101.db"_s));
    DatabaseHelper &db = DatabaseHelper::instance();
    Project project = sampleProject(u"Evaluación del curso de Cálculo"_s);
    project.csvUrl = u"https://docs.google.com/spreadsheets/d/e/2PACX-1vExample/pub?output=csv"_s;
    db.insertProject(project);
    const QList<Survey> made = makeSurveys(project, surveys);
    db.runTransaction([&](SQLite::Database &connection) { DatabaseHelper::insertSurveys(connection, made); });
    const QByteArray text = CsvExport::buildCsvText(db.getSurveysByProject(project.id)).toUtf8();
    QFile rows(QDir(dir).filePath(u"rows.csv"_s));
    if (!rows.open(QIODevice::WriteOnly) || rows.write(text) != text.size()) {
        return 1;
    }
    db.close();
    db.setHost(nullptr);
    std::printf("%s\n", qPrintable(project.id));
    return 0;
}

// What the program does once the user asks for the PDF of a stored project: its surveys read, the report's
// figures computed, the pages laid out and written, the file saved.
int pdfProcess(const QString &path, const QString &projectId, const QString &pdfPath)
{
    Theme::registerFonts();
    FolderHost host(QFileInfo(path).absolutePath());
    useDatabase(host, path);
    DatabaseHelper &db = DatabaseHelper::instance();
    const std::optional<Project> project = DatabaseHelper::readProject(db.database(), projectId);
    if (!project) {
        return 1;
    }
    const QList<Survey> surveys = db.getSurveysByProject(projectId);
    ProjectResults results = ProjectResults::compute(*project, surveys);
    results.openAnswers = OpenAnswerReport::read(*project, surveys);
    const QImage logo(u":/images/logo_icon.png"_s);
    const PdfExport::ReportLayout layout =
        PdfExport::layoutReport(results, surveys, logo, {}, &results.openAnswers);
    const QByteArray bytes = PdfExport::writePdf(layout);
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return 1;
    }
    db.close();
    db.setHost(nullptr);
    std::printf("pages %lld\nbytes %lld\n", qlonglong(layout.pages.size()), qlonglong(bytes.size()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().value(1) == u"pdfprep"_s && argc >= 3) {
        return preparePdfProject(app.arguments().at(2), intArgument(argc, argv, 3, 10000));
    }
    if (app.arguments().value(1) == u"pdfproc"_s && argc == 5) {
        return pdfProcess(app.arguments().at(2), app.arguments().at(3), app.arguments().at(4));
    }
    if (app.arguments().value(1) == u"xlsx"_s) {
        return workbook(intArgument(argc, argv, 2, 100000), intArgument(argc, argv, 3, 3));
    }
    if (app.arguments().value(1) == u"sav"_s) {
        return spssFile(intArgument(argc, argv, 2, 100000), intArgument(argc, argv, 3, 3));
    }
    if (app.arguments().value(1) == u"docx"_s) {
        return wordReport(intArgument(argc, argv, 2, 100000), intArgument(argc, argv, 3, 3));
    }
    Theme::registerFonts();
    const int pdfSurveys = intArgument(argc, argv, 1, 10000);
    const int csvSurveys = intArgument(argc, argv, 2, 100000);
    const int repeats = intArgument(argc, argv, 3, 3);
    std::printf("PDF of %d surveys, CSV of %d surveys, repeats: %d (median shown)\n", pdfSurveys, csvSurveys,
                repeats);

    FakePlatform platform;
    const StoredProject pdf = storeSheetProject(platform, u"Evaluación del curso de Cálculo"_s, pdfSurveys);
    const QImage logo(u":/images/logo_icon.png"_s);

    std::vector<double> layoutMs, writeMs;
    qsizetype pages = 0;
    qsizetype bytes = 0;
    for (int r = 0; r < repeats; ++r) {
        PdfExport::ReportLayout layout;
        layoutMs.push_back(timeMs([&] { layout = PdfExport::layoutReport(pdf.project, pdf.surveys, logo); }));
        QByteArray written;
        writeMs.push_back(timeMs([&] { written = PdfExport::writePdf(layout); }));
        pages = layout.pages.size();
        bytes = written.size();
    }
    std::printf("read %6d surveys:          %9.1f ms\n", pdfSurveys, pdf.readMs);
    std::printf("PDF layout:                   %9.1f ms\n", median(layoutMs));
    std::printf("PDF bytes:                    %9.1f ms\n", median(writeMs));
    std::printf("PDF total (layout + bytes):   %9.1f ms, %lld pages, %.1f MiB\n",
                median(layoutMs) + median(writeMs), qlonglong(pages), double(bytes) / (1024 * 1024));

    Project big = sampleProject(u"Encuesta nacional"_s);
    double csvReadMs = 0;
    const QList<Survey> csvInput = storedSurveys(big, csvSurveys, &csvReadMs);
    std::vector<double> textMs, savedMs;
    qsizetype csvBytes = 0;
    for (int r = 0; r < repeats; ++r) {
        QString text;
        textMs.push_back(timeMs([&] { text = CsvExport::buildCsvText(csvInput); }));
        savedMs.push_back(timeMs([&] { csvBytes = CsvExport::savedFileBytes(text).size(); }));
    }
    std::printf("read %6d surveys:          %9.1f ms\n", csvSurveys, csvReadMs);
    std::printf("CSV text:                     %9.1f ms\n", median(textMs));
    std::printf("CSV saved bytes (Latin-1):    %9.1f ms, %.1f MiB\n", median(savedMs),
                double(csvBytes) / (1024 * 1024));
    std::printf("CSV total (text + bytes):     %9.1f ms\n", median(textMs) + median(savedMs));
    DatabaseHelper::instance().close();
    DatabaseHelper::instance().setHost(nullptr);
    return 0;
}
