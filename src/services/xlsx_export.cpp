/*
 * Turns a project's surveys into an .xlsx file through libxlsxwriter, whose functions are reached
 * through the table of pointers that lxw() returns. writeWorkbook drives the work: it refuses too
 * many surveys, opens a Workbook, adds the sheets, fills them one after another and closes the
 * book, which produces the file. Cells pass through the small write helpers, which turn a library
 * error code into a Failure by way of check(). The library streams rows to disk, so every sheet
 * writer moves down its rows and can't return to one it has left. A Failure or ReportCancelled
 * thrown midway unwinds through Workbook, whose destructor releases the library's memory.
 */
#include "xlsx_export.h"

#include "core/comparison.h"
#include "core/failure.h"
#include "core/group_values.h"
#include "core/isg.h"
#include "core/isi_distribution.h"
#include "core/survey_answers_text.h"
#include "core/survey_isi_text.h"
#include "report_cancelled.h"
#include "safe_file_name.h"

#include <QDir>
#include <QFile>
#include <QStringBuilder>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include <xlsxwriter.h>

#include <algorithm>

#ifdef TAMSEL_XLSXWRITER_AT_RUNTIME
#include <QLibrary>
#endif

using namespace Qt::StringLiterals;

namespace {

// Every call this file makes into the library.
#define TAMSEL_XLSXWRITER_CALLS(X) \
    X(workbook_new_opt) X(workbook_add_format) X(workbook_add_worksheet) X(workbook_add_chart) X(workbook_close) \
    X(format_set_bold) X(format_set_font_size) X(format_set_bottom) X(format_set_num_format) X(format_set_align) \
    X(format_set_text_wrap) X(worksheet_write_string) X(worksheet_write_number) X(worksheet_write_datetime) \
    X(worksheet_set_column) X(worksheet_fit_to_pages) X(worksheet_freeze_panes) X(worksheet_set_landscape) \
    X(worksheet_repeat_rows) X(worksheet_autofilter) X(worksheet_insert_chart_opt) X(chart_add_series) \
    X(chart_series_set_categories) X(chart_series_set_values) X(chart_series_set_name) X(chart_title_set_name) \
    X(chart_legend_set_position) X(chart_axis_set_name)

// The library's calls. A shared library of the system (on Linux) is loaded the first time a workbook is written,
// not with the program: it brings the cryptography and zip libraries with it, and loading the three cost every
// start-up a few milliseconds. A library linked in (the Windows build's) is called directly.
struct XlsxWriter
{
// Expands to one pointer per listed function, typed from the library's own header, so a signature
// that changes there is caught when compiling. A function used below through lxw() must be in the
// list, or the member doesn't exist.
#define TAMSEL_XLSXWRITER_POINTER(name) decltype(&::name) name = nullptr;
    TAMSEL_XLSXWRITER_CALLS(TAMSEL_XLSXWRITER_POINTER)
#undef TAMSEL_XLSXWRITER_POINTER
};

#ifdef TAMSEL_XLSXWRITER_AT_RUNTIME

// The library's calls, or why it could not be loaded (then empty).
struct LoadedXlsxWriter
{
    // Usable only while failure is empty; after a failed load or a missing function these are all
    // null.
    XlsxWriter calls;
    QString failure;
};

// Loaded once, and never unloaded.
LoadedXlsxWriter loadXlsxWriter()
{
    // The version comes from the header the program was built with, so the library loaded at run
    // time has the same binary interface as the declared types. It is static because the pointers
    // handed out stay in use until the program ends.
    static QLibrary library(u"xlsxwriter"_s, QString::fromLatin1(LXW_SOVERSION));
    if (!library.load()) {
        // The reason is returned, not thrown: lxw() keeps this result in a static, and an
        // exception here would leave that static unset and repeat the load on the next call.
        return {{}, library.errorString()};
    }
    LoadedXlsxWriter loaded;
// Looks each function up by its own name and gives up at the first one missing, naming it and the
// library's file. The partly filled table is dropped, so a caller sees either all the pointers or
// none.
#define TAMSEL_XLSXWRITER_RESOLVE(name)                                                                              \
    loaded.calls.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                               \
    if (loaded.calls.name == nullptr) {                                                                             \
        return {{}, u"falta "_s + QLatin1StringView(#name) + u" en "_s + library.fileName()};                       \
    }
    TAMSEL_XLSXWRITER_CALLS(TAMSEL_XLSXWRITER_RESOLVE)
#undef TAMSEL_XLSXWRITER_RESOLVE
    return loaded;
}

// Gives the table, loading it on the first call. A failure is remembered as well: every later call
// throws the same message without trying again, so a library installed meanwhile is noticed only
// after a restart.
const XlsxWriter &lxw()
{
    static const LoadedXlsxWriter loaded = loadXlsxWriter();
    if (!loaded.failure.isEmpty()) {
        throw Failure(u"No se pudo cargar la biblioteca que escribe los libros de Excel ("_s + loaded.failure + u')');
    }
    return loaded.calls;
}

#else

const XlsxWriter &lxw()
{
    // The list that declares the members also orders these addresses, so the nth address lands in
    // the nth pointer. A pair written by hand could get out of step.
    static const XlsxWriter linked {
#define TAMSEL_XLSXWRITER_ADDRESS(name) &::name,
        TAMSEL_XLSXWRITER_CALLS(TAMSEL_XLSXWRITER_ADDRESS)
#undef TAMSEL_XLSXWRITER_ADDRESS
    };
    return linked;
}

#endif

// Rows between two questions to the progress callback: often enough to cancel soon, seldom enough
// that the call costs little next to the writing.
constexpr qint64 kProgressEvery = 1000;
// Serves as the sheet's name and as the sheet the chart's ranges point to. The two must be the
// same text, or the chart would refer to a sheet that isn't there.
const char *const kSummarySheet = "Resumen";
const char *const kSurveysSheet = "Encuestas";

// Turns a library error into a Failure with a Spanish message. It never returns, so callers can
// use a pointer straight after the null check that leads here.
[[noreturn]] void fail(lxw_error error)
{
    // Trouble with the output file, the temporary files and the zip container shares one message,
    // since the user's remedy is the same: space or permission. Other codes keep their number in
    // the text so that they can be told apart.
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        throw Failure(u"No hay memoria suficiente para escribir el libro de Excel"_s);
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        throw Failure(u"No se pudo escribir el libro de Excel en el disco (¿falta espacio o permiso?)"_s);
    default:
        throw Failure(u"No se pudo escribir el libro de Excel (error "_s + QString::number(int(error)) + u')');
    }
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR) {
        fail(error);
    }
}

// The workbook and the formats every sheet shares. Closing writes the file; a workbook given up is freed
// without writing.
class Workbook
{
public:
    // Opens the book in streaming mode and makes the shared formats. The Failure for a null book
    // is thrown before there is anything to free, which matters because the destructor doesn't run
    // when a constructor throws.
    explicit Workbook(const QString &path)
    {
        // The library opens its temporary files with the system's narrow calls (the ANSI code page on
        // Windows) but its output file by UTF-8 name.
        m_tmpdir = QFile::encodeName(QDir::toNativeSeparators(QDir::tempPath()));
        // The braces zero every option, so those not set below keep the library's defaults.
        lxw_workbook_options options {};
        // Each row goes to a temporary file once the next one starts: memory stays flat.
        options.constant_memory = LXW_TRUE;
        // Points into m_tmpdir, a member, so the bytes outlive this constructor and the local
        // options.
        options.tmpdir = m_tmpdir.data();
        // Lets the zip container pass the 4 GB limits of the plain format, which a very long list
        // of surveys could reach.
        options.use_zip64 = LXW_TRUE;
        m_path = path.toUtf8();
        m_book = lxw().workbook_new_opt(m_path.constData(), &options);
        if (m_book == nullptr) {
            // A null pointer brings no error code with it, so it is reported as lack of memory.
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        }
        bold = lxw().workbook_add_format(m_book);
        lxw().format_set_bold(bold);
        title = lxw().workbook_add_format(m_book);
        lxw().format_set_bold(title);
        lxw().format_set_font_size(title, 16);
        heading = lxw().workbook_add_format(m_book);
        lxw().format_set_bold(heading);
        lxw().format_set_bottom(heading, LXW_BORDER_THIN);
        dateTime = lxw().workbook_add_format(m_book);
        lxw().format_set_num_format(dateTime, "dd/mm/yyyy hh:mm");
        lxw().format_set_align(dateTime, LXW_ALIGN_LEFT);
        twoDecimals = lxw().workbook_add_format(m_book);
        lxw().format_set_num_format(twoDecimals, "0.00");
        lxw().format_set_align(twoDecimals, LXW_ALIGN_LEFT);
        whole = lxw().workbook_add_format(m_book);
        lxw().format_set_align(whole, LXW_ALIGN_LEFT);
        code = lxw().workbook_add_format(m_book);
        lxw().format_set_align(code, LXW_ALIGN_CENTER);
        percent = lxw().workbook_add_format(m_book);
        // The format multiplies by 100 when shown, so its cells take a fraction: 0.253 reads
        // "25.3%".
        lxw().format_set_num_format(percent, "0.0%");
        wrapped = lxw().workbook_add_format(m_book);
        lxw().format_set_text_wrap(wrapped);
        lxw().format_set_align(wrapped, LXW_ALIGN_VERTICAL_TOP);
    }
    ~Workbook()
    {
        // Null after close(), so a finished book isn't closed twice. Otherwise an exception is on
        // its way out, and the result of workbook_close is dropped because throwing from a
        // destructor would end the program.
        if (m_book != nullptr) {
            // Nothing but freeing is left to do with a workbook given up half-way; its file may stay partial.
            lxw().workbook_close(m_book);
        }
    }
    Q_DISABLE_COPY_MOVE(Workbook)

    lxw_workbook *get() const { return m_book; }

    // Finishes the file and reports any error, which the destructor can't do; success is known
    // only once this returns. The book can't be used afterwards.
    void close()
    {
        // workbook_close frees the book even when it fails. The member is cleared first, so that
        // when check() throws the destructor doesn't free it a second time.
        lxw_workbook *book = m_book;
        m_book = nullptr;
        check(lxw().workbook_close(book));
    }

    lxw_format *bold = nullptr;
    lxw_format *title = nullptr;
    lxw_format *heading = nullptr;
    lxw_format *dateTime = nullptr;
    lxw_format *twoDecimals = nullptr;
    lxw_format *whole = nullptr;
    lxw_format *code = nullptr;
    lxw_format *percent = nullptr;
    lxw_format *wrapped = nullptr;

private:
    // The path bytes are declared before m_book and live as long as this object, so pointers into
    // them hold while the library works.
    QByteArray m_tmpdir;
    QByteArray m_path;
    lxw_workbook *m_book = nullptr;
};

// Whether the text has a character code of the file format at i: "_x" (or "_X") + four hex digits + "_".
bool codeAt(const QString &text, qsizetype i)
{
    // A run takes seven characters, so i + 6 must still be inside the text; testing that first
    // keeps the at() calls in range. In "_x0041_" with i = 0, the underscores are at 0 and 6, the
    // x at 1 and the digits at 2 to 5.
    if (i + 6 >= text.size() || text.at(i) != u'_' || (text.at(i + 1) != u'x' && text.at(i + 1) != u'X')
        || text.at(i + 6) != u'_') {
        return false;
    }
    return std::all_of(text.cbegin() + i + 2, text.cbegin() + i + 6, [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// Always a text cell, whatever the text starts with ("=", "+", "-", "@" stay text), cut at the cell limit.
// Spreadsheets read "_x0041_" in a cell as the character of that code ("A"): the underscore that starts such a
// run is written as the code of an underscore, "_x005F_", so the text shows as typed. The cut counts the
// written text, codes included, and never splits a character.
void writeText(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QString &text, lxw_format *format = nullptr)
{
    // An empty text leaves no cell at all, not even a formatted one.
    if (text.isEmpty()) {
        return;
    }
    QString cell;
    cell.reserve(qMin(text.size(), qsizetype(XlsxExport::kMaxCellText)));
    for (qsizetype i = 0; i < text.size();) {
        // Only the opening underscore is replaced; the loop then goes on with the x. "_x0041_"
        // becomes "_x005F_x0041_", and a closing underscore that opens another run, as in
        // "_x0041_x0042_", gets its own test and is replaced too.
        const bool code = codeAt(text, i);
        // A character outside the basic plane takes two UTF-16 units and moves as one piece. A
        // high surrogate that ends the text has no partner and goes alone.
        const qsizetype units = !code && text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView piece = code ? u"_x005F_" : QStringView(text).sliced(i, units);
        // Measured before adding, so a piece goes in whole or not at all: with 32,766 units
        // written, a single unit still fits, while a pair or a seven-unit code ends the text
        // there.
        if (cell.size() + piece.size() > XlsxExport::kMaxCellText) {
            break;
        }
        cell += piece;
        i += units;
    }
    check(lxw().worksheet_write_string(sheet, row, col, cell.toUtf8().constData(), format));
}

void writeNumber(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format *format = nullptr)
{
    check(lxw().worksheet_write_number(sheet, row, col, value, format));
}

// A value shown with two decimals: one that would show as "-0.00" (an ISG of -0.004) is written as zero.
void writeTwoDecimals(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format *format = nullptr)
{
    // -0.004 * 100 rounds to minus zero, which compares equal to 0.0, so plain 0.0 is written.
    // -0.006 rounds to -1 and is kept, showing as "-0.01". Apart from those near zero, values go
    // in unrounded and the cell's format does the shortening.
    writeNumber(sheet, row, col, std::round(value * 100) == 0.0 ? 0.0 : value, format);
}

// A real date-time cell. The sheet's calendar starts in 1900: an earlier time (possible only from a badly
// written sheet) goes in as its text.
void writeDateTime(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const DateTime &when, lxw_format *format)
{
    // An invalid time becomes an empty text, which writes no cell. A valid time before 1900 keeps
    // its reading as text but can't be sorted or filtered as a date.
    if (!when.isValid() || when.date().year() < 1900) {
        writeText(sheet, row, col, when.isValid() ? when.toDayMonthYearTime() : QString());
        return;
    }
    // The library takes seconds with their fraction: 12 seconds and 250,000 microseconds give
    // 12.25. The cell's format shows only hours and minutes, yet the stored value keeps the rest.
    lxw_datetime value {when.date().year(),
                        when.date().month(),
                        when.date().day(),
                        when.hour(),
                        when.minute(),
                        double(when.second()) + double(when.microsecondOfDay() % 1000000) / 1e6};
    check(lxw().worksheet_write_datetime(sheet, row, col, &value, format));
}

// Fills the sheet from top to bottom with one running row: the project's data, the questions, the
// index, then the table by category and the chart drawn from it. The figures are computed here
// from the surveys passed in, so with a filter they describe only the filtered ones.
void writeSummary(Workbook &book, lxw_worksheet *sheet, const Project &project, const QList<Survey> &surveys,
                  const QString &filterSummary)
{
    const IsiDistribution distribution = computeIsiDistribution(surveys);
    // Printed on one page across, the chart whole beside its table.
    lxw().worksheet_fit_to_pages(sheet, 1, 0);
    check(lxw().worksheet_set_column(sheet, 0, 0, 30, nullptr));
    // A column's format applies to cells written without one of their own, so a long link or id
    // wraps as well.
    check(lxw().worksheet_set_column(sheet, 1, 1, 60, book.wrapped));
    check(lxw().worksheet_set_column(sheet, 2, 3, 12, nullptr));

    lxw_row_t row = 0;
    writeText(sheet, row, 0, project.name, book.title);
    if (!filterSummary.isEmpty()) {
        writeText(sheet, 1, 0, u"Solo las encuestas del filtro: "_s + filterSummary, book.bold);
    }
    // Row 1 is kept for the filter's line whether or not there is one, so the rest of the sheet
    // has the same rows either way.
    row = 2;
    // Writes at the current row without moving on. The value written next holds the row++, so a
    // label has to come before its value.
    const auto label = [&](const QString &text) { writeText(sheet, row, 0, text, book.bold); };
    label(u"ID"_s);
    writeText(sheet, row++, 1, project.id);
    label(u"Fecha de creación"_s);
    writeDateTime(sheet, row++, 1, project.createdAt, book.dateTime);
    label(u"Enlace de la hoja (CSV)"_s);
    writeText(sheet, row++, 1, project.csvUrl);
    ++row;
    const QList<std::pair<QString, QString>> questions {{u"Pregunta 1"_s, project.factibilityQuestion},
                                                        {u"Pregunta 2"_s, project.viabilityQuestion},
                                                        {u"Pregunta 3"_s, project.qualityQuestion},
                                                        {u"Pregunta abierta 1"_s, project.openQuestion1},
                                                        {u"Pregunta abierta 2"_s, project.openQuestion2}};
    for (const auto &[name, text] : questions) {
        label(name);
        writeText(sheet, row++, 1, text, book.wrapped);
    }
    ++row;
    label(u"Encuestas (N)"_s);
    writeNumber(sheet, row++, 1, double(distribution.total), book.whole);
    label(u"ISG"_s);
    writeTwoDecimals(sheet, row++, 1, distribution.isg, book.twoDecimals);
    label(u"Clase"_s);
    writeText(sheet, row++, 1, isgClassLabel(classifyISG(distribution.isg)));
    label(u"IC 95 %: límite inferior"_s);
    // Both branches fill two rows. Without an interval the reason stands in both places, and what
    // follows stays on the same rows.
    if (distribution.hasInterval) {
        writeTwoDecimals(sheet, row++, 1, distribution.intervalLow, book.twoDecimals);
        label(u"IC 95 %: límite superior"_s);
        writeTwoDecimals(sheet, row++, 1, distribution.intervalHigh, book.twoDecimals);
    } else {
        writeText(sheet, row++, 1, u"Sin intervalo (hacen falta dos encuestas o más)"_s);
        label(u"IC 95 %: límite superior"_s);
        writeText(sheet, row++, 1, u"Sin intervalo (hacen falta dos encuestas o más)"_s);
    }
    label(u"Respuestas contradictorias"_s);
    writeNumber(sheet, row++, 1, double(distribution.contradictory()), book.whole);
    ++row;

    writeText(sheet, row, 0, u"ISI"_s, book.heading);
    writeText(sheet, row, 1, u"Categoría"_s, book.heading);
    writeText(sheet, row, 2, u"Encuestas"_s, book.heading);
    writeText(sheet, row, 3, u"Porcentaje"_s, book.heading);
    ++row;
    // Remembered for the chart's ranges. Counting from zero, the table's heading is on row 19 and
    // the six categories on rows 20 to 25.
    const lxw_row_t firstCategory = row;
    for (int isi = 1; isi <= 6; ++isi, ++row) {
        writeNumber(sheet, row, 0, isi, book.whole);
        writeText(sheet, row, 1, getISIText(isi));
        writeNumber(sheet, row, 2, double(distribution.count(isi)));
        // percent() counts up to 100 while the cell's format expects a fraction: 25 goes in as
        // 0.25 and shows as "25.0%".
        writeNumber(sheet, row, 3, distribution.percent(isi) / 100.0, book.percent);
    }
    const lxw_row_t lastCategory = row - 1;

    lxw_chart *chart = lxw().workbook_add_chart(book.get(), LXW_CHART_COLUMN);
    if (chart == nullptr) {
        fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    // The series starts without ranges; the calls below give them as rows and columns, which
    // spares building formula texts and quoting the sheet's name.
    lxw_chart_series *series = lxw().chart_add_series(chart, nullptr, nullptr);
    // Column 1 holds the category names and column 2 the counts. The chart refers to those cells,
    // so it follows if someone edits them in the spreadsheet.
    lxw().chart_series_set_categories(series, kSummarySheet, firstCategory, 1, lastCategory, 1);
    lxw().chart_series_set_values(series, kSummarySheet, firstCategory, 2, lastCategory, 2);
    lxw().chart_series_set_name(series, "Encuestas");
    lxw().chart_title_set_name(chart, "Encuestas por categoría de ISI");
    lxw().chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    lxw().chart_axis_set_name(chart->x_axis, "Categoría de ISI");
    lxw().chart_axis_set_name(chart->y_axis, "Encuestas");
    lxw_chart_options placement {};
    placement.x_scale = 1.3;
    placement.y_scale = 1.2;
    // After the loop row is one past the last category, so row + 1 leaves an empty row between the
    // table and the chart.
    check(lxw().worksheet_insert_chart_opt(sheet, row + 1, 0, chart, &placement));
}

// Writes the heading row and then one row per survey, with the fixed columns first, then one per
// group field, then one per question with categories. All headings belong to row 0 and are written
// before any survey; within a row the order of the columns is free, which is why the later columns
// can come first here.
void writeSurveys(Workbook &book, lxw_worksheet *sheet, const QList<Survey> &surveys,
                  const XlsxExport::Progress &progress, const XlsxExport::WorkbookGroups &groups)
{
    // Must equal the number of fixed headings and widths below. With two group fields and two
    // coded questions, the fields take columns 13 and 14 and the categories 15 and 16.
    const lxw_col_t firstGroup = 13;
    for (qsizetype i = 0; i < groups.fields.size(); ++i) {
        const lxw_col_t col = firstGroup + lxw_col_t(i);
        check(lxw().worksheet_set_column(sheet, col, col, 16, nullptr));
        writeText(sheet, 0, col, groups.fields[i], book.heading);
    }
    // Converted once, outside the loop over surveys, since the stored group values are searched by
    // std::string.
    std::vector<std::string> fieldKeys;
    for (const QString &field : groups.fields) {
        fieldKeys.push_back(field.toStdString());
    }
    // After the group columns, the categories of each open answer, for the questions that have categories.
    QList<int> codedQuestions;
    if (groups.openAnswers) {
        for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
            if (groups.openAnswers->questions[q].hasCategories()) {
                // Keeps the question's index from zero; the heading adds one. Skipping questions
                // without categories leaves no empty column between the others.
                codedQuestions << q;
            }
        }
    }
    const lxw_col_t firstCoded = firstGroup + lxw_col_t(groups.fields.size());
    for (qsizetype i = 0; i < codedQuestions.size(); ++i) {
        const lxw_col_t col = firstCoded + lxw_col_t(i);
        check(lxw().worksheet_set_column(sheet, col, col, 30, nullptr));
        writeText(sheet, 0, col, u"Categorías abierta %1"_s.arg(codedQuestions[i] + 1), book.heading);
    }
    // One buffer reused for every lookup, to spare an allocation per cell. It is read only when
    // the lookup has succeeded, so a value left from an earlier survey isn't written.
    std::string value;
    static const QStringList headings {u"ID"_s,           u"Fecha"_s,        u"Origen"_s,
                                       u"Código P1"_s,    u"Respuesta P1"_s, u"Código P2"_s,
                                       u"Respuesta P2"_s, u"Código P3"_s,    u"Respuesta P3"_s,
                                       u"ISI"_s,          u"Categoría ISI"_s, u"Respuesta abierta 1"_s,
                                       u"Respuesta abierta 2"_s};
    // One width per heading, in the same order: adding a heading without a width would read past
    // the end of the array.
    static const double widths[] = {29, 17, 8, 10, 24, 10, 24, 10, 30, 6, 24, 50, 50};
    for (lxw_col_t col = 0; col < lxw_col_t(headings.size()); ++col) {
        check(lxw().worksheet_set_column(sheet, col, col, widths[col], nullptr));
        writeText(sheet, 0, col, headings[col], book.heading);
    }
    // The heading row stays in view while scrolling, filters every column and heads every printed page.
    lxw().worksheet_freeze_panes(sheet, 1, 0);
    lxw().worksheet_set_landscape(sheet);
    check(lxw().worksheet_repeat_rows(sheet, 0, 0));
    // The last row equals the number of surveys because the heading is row 0. The last column
    // follows from the same three counts as the layout: 13 - 1 + 2 + 2 = 16 for two fields and two
    // coded questions.
    check(lxw().worksheet_autofilter(sheet, 0, 0, lxw_row_t(surveys.size()),
                                     lxw_col_t(headings.size() - 1 + groups.fields.size() +
                                               codedQuestions.size())));

    lxw_row_t row = 1;
    for (const Survey &s : surveys) {
        writeText(sheet, row, 0, s.id);
        writeDateTime(sheet, row, 1, s.createdAt, book.dateTime);
        writeText(sheet, row, 2, s.origin);
        writeNumber(sheet, row, 3, s.question1, book.code);
        writeText(sheet, row, 4, getAnswer(ClosedQuestion::Factibility, s.question1));
        writeNumber(sheet, row, 5, s.question2, book.code);
        writeText(sheet, row, 6, getAnswer(ClosedQuestion::Viability, s.question2));
        writeNumber(sheet, row, 7, s.question3, book.code);
        writeText(sheet, row, 8, getAnswer(ClosedQuestion::Quality, s.question3));
        writeNumber(sheet, row, 9, s.isi, book.code);
        writeText(sheet, row, 10, getISIText(s.isi));
        writeText(sheet, row, 11, s.openAnswer1.value_or(QString()));
        writeText(sheet, row, 12, s.openAnswer2.value_or(QString()));
        if (!fieldKeys.empty()) {
            const auto found = groups.encodedById.find(s.id.toStdString());
            for (size_t i = 0; i < fieldKeys.size(); ++i) {
                // A survey without group data and one that lacks only this field end alike, with
                // the missing-value text, so every survey has something to filter by in these
                // columns.
                const bool has = found != groups.encodedById.end()
                                 && GroupData::findEncoded(found->second, fieldKeys[i], value);
                writeText(sheet, row, firstGroup + lxw_col_t(i),
                          has ? QString::fromStdString(value) : GroupData::missingValue());
            }
        }
        for (qsizetype i = 0; i < codedQuestions.size(); ++i) {
            const int q = codedQuestions[i];
            // Categories are found through the key of the answer's text, not the survey's id, so
            // answers with the same key get the same names. Index 0 reads the first answer and any
            // other index the second. openAnswers needs no test here, as codedQuestions is empty
            // without it.
            const QString names = groups.openAnswers->codings[q].namesOf(
                OpenAnswers::answerKey((q == 0 ? s.openAnswer1 : s.openAnswer2).value_or(QString())));
            // An answer without categories leaves its cell empty, unlike a missing group value.
            if (!names.isEmpty()) {
                writeText(sheet, row, firstCoded + lxw_col_t(i), names);
            }
        }
        ++row;
        // An empty callback counts as false and is skipped. When it answers false the exception
        // leaves the sheet half written, and the Workbook in writeWorkbook is released on the way
        // out.
        if (progress && row % kProgressEvery == 0 && !progress(row)) {
            throw ReportCancelled();
        }
    }
}

// Stacks one block per breakdown on a single sheet: title, headings, a row per group, the tests
// and the notes. Blocks differ in height, so everything is placed from the running row.
void writeBreakdowns(Workbook &book, lxw_worksheet *sheet, const QList<Breakdown> &breakdowns)
{
    check(lxw().worksheet_set_column(sheet, 0, 0, 24, nullptr));
    check(lxw().worksheet_set_column(sheet, 1, 16, 11, nullptr));
    lxw_row_t row = 0;
    for (const Breakdown &b : breakdowns) {
        writeText(sheet, row++, 0, u"Desglose por "_s + b.field, book.title);
        QStringList headings {u"Grupo"_s, u"n"_s};
        // Two columns per category: the count at 2 * isi and the percentage at 2 * isi + 1.
        // Category 1 takes columns 2 and 3, category 6 takes 12 and 13, and the index starts at
        // 14. The headings are appended in the order the cells below rely on.
        for (int isi = 1; isi <= 6; ++isi) {
            headings << u"ISI "_s + QString::number(isi) << u"% ISI "_s + QString::number(isi);
        }
        headings << u"ISG"_s << u"IC 95 % inferior"_s << u"IC 95 % superior"_s << u"Clase"_s;
        for (lxw_col_t col = 0; col < lxw_col_t(headings.size()); ++col) {
            writeText(sheet, row, col, headings[col], book.heading);
        }
        ++row;
        for (const Breakdown::Group &group : b.groups) {
            const IsiDistribution &d = group.distribution;
            writeText(sheet, row, 0, group.value);
            writeNumber(sheet, row, 1, double(d.total));
            for (int isi = 1; isi <= 6; ++isi) {
                writeNumber(sheet, row, lxw_col_t(2 * isi), double(d.count(isi)));
                // Rounded in the value itself, since these cells have no number format: 33.333
                // becomes 333.33, then 333, then 33.3. The figure stays on the scale of 100,
                // unlike the fraction on the summary sheet.
                writeNumber(sheet, row, lxw_col_t(2 * isi + 1), std::round(d.percent(isi) * 10) / 10);
            }
            writeTwoDecimals(sheet, row, 14, std::round(d.isg * 100) / 100);
            // Without an interval both cells stay empty, and the class keeps its column.
            if (d.hasInterval) {
                writeTwoDecimals(sheet, row, 15, std::round(d.intervalLow * 100) / 100);
                writeTwoDecimals(sheet, row, 16, std::round(d.intervalHigh * 100) / 100);
            }
            writeText(sheet, row, 17, isgClassLabel(classifyISG(d.isg)));
            ++row;
        }
        // Welch's t test compares two means, so its line appears only for exactly two groups. If
        // it couldn't be computed, the line says so and points to the notes below.
        if (b.groups.size() == 2) {
            writeText(sheet, row, 0, u"Diferencia de ISG (prueba t de Welch)"_s, book.bold);
            writeText(sheet, row++, 1,
                      b.welch ? ComparisonStatistics::verdict(b.welch->p) + u" · "_s + b.welchDetails()
                              : u"No calculada (ver notas)."_s);
        }
        writeText(sheet, row, 0, u"Distribución de ISI (chi-cuadrado de homogeneidad)"_s, book.bold);
        writeText(sheet, row++, 1,
                  b.homogeneity ? ComparisonStatistics::verdict(b.homogeneity->p) + u" · "_s + b.homogeneityDetails()
                                : u"No calculada (ver notas)."_s);
        if (!b.homogeneityWarning().isEmpty()) {
            writeText(sheet, row++, 1, b.homogeneityWarning());
        }
        for (const QString &note : b.notes) {
            writeText(sheet, row++, 1, note);
        }
        // Leaves two empty rows before the next breakdown's title.
        row += 2;
    }
}

// Gives each question that has categories a general table with a quote per category, followed by
// its tables by group. A question without categories takes no rows.
void writeOpenAnswers(Workbook &book, lxw_worksheet *sheet, const OpenAnswers::ProjectResults &open)
{
    check(lxw().worksheet_set_column(sheet, 0, 0, 32, nullptr));
    check(lxw().worksheet_set_column(sheet, 1, 2, 11, nullptr));
    check(lxw().worksheet_set_column(sheet, 3, 3, 60, nullptr));
    lxw_row_t row = 0;
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        const OpenAnswers::QuestionResult &r = open.questions[q];
        if (!r.hasCategories()) {
            continue;
        }
        writeText(sheet, row++, 0, r.wording, book.title);
        writeText(sheet, row++, 0, u"Personas que respondieron: %1 (sin respuesta: %2)"_s.arg(r.answered).arg(r.empty));
        const QStringList headings {u"Categoría"_s, u"Personas"_s, u"%"_s, u"Cita"_s};
        for (lxw_col_t col = 0; col < lxw_col_t(headings.size()); ++col) {
            writeText(sheet, row, col, headings[col], book.heading);
        }
        ++row;
        for (const OpenAnswers::ResultRow &line : r.rows) {
            writeText(sheet, row, 0, line.category);
            writeNumber(sheet, row, 1, line.respondents);
            writeNumber(sheet, row, 2, std::round(line.percent * 10) / 10);
            writeText(sheet, row, 3, line.quote);
            ++row;
        }
        writeText(sheet, row, 0, OpenAnswers::uncategorisedLabel());
        writeNumber(sheet, row, 1, r.uncategorised);
        writeNumber(sheet, row, 2, std::round(r.uncategorisedPercent * 10) / 10);
        // row still stands on the uncategorised line, so adding two leaves a single empty row.
        row += 2;
        for (const OpenAnswers::ResultByGroup &g : open.byGroup) {
            // byGroup holds the tables of all the questions in one list; this picks those of the
            // current one and keeps their order.
            if (g.question != q) {
                continue;
            }
            writeText(sheet, row++, 0, u"Por "_s + g.field, book.bold);
            writeText(sheet, row, 0, u"Categoría"_s, book.heading);
            for (qsizetype i = 0; i < g.groups.size(); ++i) {
                // Each group takes a pair of columns, the count at 1 + 2 * i and its percentage
                // beside it: the third group (i = 2) uses columns 5 and 6.
                writeText(sheet, row, lxw_col_t(1 + 2 * i), g.heading(i),
                          book.heading);
                writeText(sheet, row, lxw_col_t(2 + 2 * i), u"%"_s, book.heading);
            }
            ++row;
            // Writes one line and moves row on, for the categories and the uncategorised line
            // alike. Each percentage is taken over the people of that group who answered, so
            // counts and g.answered must list the groups in the same order, with an answered
            // figure for each count.
            const auto line = [&](const QString &name, const QList<int> &counts) {
                writeText(sheet, row, 0, name);
                for (qsizetype i = 0; i < counts.size(); ++i) {
                    writeNumber(sheet, row, lxw_col_t(1 + 2 * i), counts[i]);
                    writeNumber(sheet, row, lxw_col_t(2 + 2 * i),
                                std::round(OpenAnswers::ResultByGroup::percent(counts[i], g.answered[i]) * 10) / 10);
                }
                ++row;
            };
            for (qsizetype i = 0; i < g.categories.size(); ++i) {
                line(g.categories[i], g.counts[i]);
            }
            line(OpenAnswers::uncategorisedLabel(), g.uncategorised);
            row += 2;
        }
    }
}

} // namespace

namespace XlsxExport {

void writeWorkbook(const QString &path, const Project &project, const QList<Survey> &surveys,
                   const Progress &progress, const WorkbookGroups &groups)
{
    // A sheet holds 1,048,576 rows, the heading included.
    if (surveys.size() >= LXW_ROW_MAX) {
        throw Failure(u"El proyecto tiene más encuestas de las que caben en una hoja de Excel (1 048 575)"_s);
    }
    Workbook book(path);
    // Sheets are written in order, each whole before the next: the streaming mode asks for that.
    lxw_worksheet *summary = lxw().workbook_add_worksheet(book.get(), kSummarySheet);
    lxw_worksheet *list = lxw().workbook_add_worksheet(book.get(), kSurveysSheet);
    // Optional sheets are added only when they have content. A null pointer therefore means either
    // "not wanted" or "failed", and the test below tells the two apart before any cell is written.
    lxw_worksheet *breakdown =
        groups.breakdowns.isEmpty() ? nullptr : lxw().workbook_add_worksheet(book.get(), "Desglose");
    const bool withOpen = groups.openAnswers && groups.openAnswers->hasCategories();
    lxw_worksheet *open = withOpen ? lxw().workbook_add_worksheet(book.get(), "Respuestas abiertas") : nullptr;
    if (summary == nullptr || list == nullptr || (!groups.breakdowns.isEmpty() && breakdown == nullptr) ||
        (withOpen && open == nullptr)) {
        fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    writeSummary(book, summary, project, surveys, groups.filterSummary);
    writeSurveys(book, list, surveys, progress, groups);
    if (breakdown != nullptr) {
        writeBreakdowns(book, breakdown, groups.breakdowns);
    }
    if (open != nullptr) {
        writeOpenAnswers(book, open, *groups.openAnswers);
    }
    // A last chance to cancel, with the full count, before closing assembles the file. It also
    // reports the end for lists too short to reach the periodic question.
    if (progress && !progress(surveys.size())) {
        throw ReportCancelled();
    }
    // Closed explicitly so that a failure to write reaches the caller; left to the destructor it
    // would go unnoticed.
    book.close();
}

QByteArray workbookBytes(const Project &project, const QList<Survey> &surveys, const Progress &progress,
                         const WorkbookGroups &groups)
{
    // Removes the folder and the workbook in it on every way out, exceptions included. It is
    // declared before file, so the file is closed first; Windows doesn't delete a file that is
    // open.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        throw Failure(u"No se pudo crear una carpeta temporal para el libro de Excel"_s);
    }
    const QString path = folder.filePath(u"libro.xlsx"_s);
    writeWorkbook(path, project, surveys, progress, groups);
    // Opened only after writeWorkbook has returned, when the book is closed and complete on disk.
    // The rows were streamed, but here the whole file is brought into memory.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(u"No se pudo leer el libro de Excel recién escrito"_s);
    }
    return file.readAll();
}

QString proposedSaveName(const Project &project)
{
    // The id is cleaned on its own as well, since it becomes part of the suffix and not of the
    // name passed first.
    return safeFileName(project.name, u'_' + safeFileName(project.id) + u".xlsx"_s);
}

QString shareFileName(const QString &projectName)
{
    return safeFileName(projectName, u"_surveys.xlsx"_s);
}

} // namespace XlsxExport
