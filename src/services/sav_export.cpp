/*
 * Builds an SPSS .sav file in memory with the ReadStat library, one row per survey. savBytes (one
 * project) and comparisonSavBytes (several items side by side) both end in write, which declares
 * label sets and variables, announces the number of rows, and then fills the rows in; the library
 * wants that order. Its calls go through the table rs() returns, and Writer owns the library's
 * object and collects the bytes it produces. Texts are cut to byte limits on the way, and a value
 * that is absent or out of range becomes a missing one. Errors and cancelling leave as exceptions,
 * so no partial file is returned.
 */
#include "sav_export.h"

#include "core/failure.h"
#include "core/group_values.h"
#include "core/isi_distribution.h"
#include "core/survey_answers_text.h"
#include "core/survey_isi_text.h"
#include "group_breakdown.h"
#include "report_cancelled.h"
#include "safe_file_name.h"

#include <QDateTime>
#include <QSet>

#include <readstat.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#ifdef TAMSEL_READSTAT_AT_RUNTIME
#include <QLibrary>
#endif

using namespace Qt::StringLiterals;

namespace {

// Every call this file makes into the library.
#define TAMSEL_READSTAT_CALLS(X)                                                                                     \
    X(readstat_writer_init) X(readstat_set_data_writer) X(readstat_add_label_set) X(readstat_label_double_value)    \
    X(readstat_add_variable) X(readstat_variable_set_label) X(readstat_variable_set_format)                         \
    X(readstat_variable_set_label_set) X(readstat_variable_set_measure) X(readstat_writer_set_file_label)           \
    X(readstat_writer_set_file_timestamp) X(readstat_writer_set_compression) X(readstat_begin_writing_sav)         \
    X(readstat_begin_row) X(readstat_insert_double_value) X(readstat_insert_string_value)                          \
    X(readstat_insert_missing_value) X(readstat_end_row) X(readstat_end_writing) X(readstat_writer_free)           \
    X(readstat_error_message) X(readstat_add_note) X(readstat_variable_set_display_width)

// The library's calls. A shared library of the system (on Linux) is loaded the first time a file is written, not
// with the program, which would pay for it at every start. A library linked in (the Windows build's) is called
// directly.
struct ReadStat
{
#define TAMSEL_READSTAT_POINTER(name) decltype(&::name) name = nullptr;
    // One pointer per listed call, named like the function and typed from the library's header. A
    // new call has to be added to the list first; the loading and the linked variants then both
    // pick it up.
    TAMSEL_READSTAT_CALLS(TAMSEL_READSTAT_POINTER)
#undef TAMSEL_READSTAT_POINTER
};

#ifdef TAMSEL_READSTAT_AT_RUNTIME

// The calls may be used only while failure is empty.
struct LoadedReadStat
{
    ReadStat calls;
    QString failure;
};

// Loaded once, and never unloaded.
LoadedReadStat loadReadStat()
{
    static QLibrary library(u"readstat"_s, QString::fromLatin1(TAMSEL_READSTAT_SOVERSION));
    if (!library.load()) {
        return {{}, library.errorString()};
    }
    LoadedReadStat loaded;
// Runs inside loadReadStat, so the first name not found ends the whole loading with its name in
// the failure: a table with gaps is never handed out.
#define TAMSEL_READSTAT_RESOLVE(name)                                                                                \
    loaded.calls.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                               \
    if (loaded.calls.name == nullptr) {                                                                             \
        return {{}, u"falta "_s + QLatin1StringView(#name) + u" en "_s + library.fileName()};                       \
    }
    TAMSEL_READSTAT_CALLS(TAMSEL_READSTAT_RESOLVE)
#undef TAMSEL_READSTAT_RESOLVE
    return loaded;
}

// The outcome of the first attempt is kept, good or bad. The exception is thrown outside the
// static's initialisation, so a failed load is reported again on later calls without being tried
// again.
const ReadStat &rs()
{
    static const LoadedReadStat loaded = loadReadStat();
    if (!loaded.failure.isEmpty()) {
        throw Failure(u"No se pudo cargar la biblioteca que escribe los archivos de SPSS ("_s + loaded.failure + u')');
    }
    return loaded.calls;
}

#else

// The members and these addresses come from the same list, so their order always agrees.
const ReadStat &rs()
{
    static const ReadStat linked {
#define TAMSEL_READSTAT_ADDRESS(name) &::name,
        TAMSEL_READSTAT_CALLS(TAMSEL_READSTAT_ADDRESS)
#undef TAMSEL_READSTAT_ADDRESS
    };
    return linked;
}

#endif

// Rows written between two calls of the progress function.
constexpr qint64 kProgressEvery = 1000;

// Turns the library's error codes into exceptions; a call that returns one should pass through
// here, or its failure goes unnoticed.
void check(readstat_error_t error)
{
    if (error != READSTAT_OK) {
        const QString reason = QString::fromUtf8(rs().readstat_error_message(error));
        throw Failure(u"No se pudo escribir el archivo de SPSS ("_s + reason + u')');
    }
}

// UTF-8 of the text, cut at a character's boundary to at most maxBytes.
QByteArray utf8Cut(const QString &text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    // "año" is the bytes 61 C3 B1 6F. Cut to 2, the next byte would be B1, a continuation, so the
    // end steps back to 1 and "a" is left instead of half an "ñ".
    qsizetype end = maxBytes;
    // Back to the first byte of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80) {
        --end;
    }
    bytes.truncate(end);
    return bytes;
}

// A note as the file's lines of at most 80 bytes, broken between words where it can.
QList<QByteArray> noteLines(const QString &note)
{
    constexpr qsizetype kLine = 80;
    QList<QByteArray> lines;
    // Line breaks and runs of blanks become single spaces, so breaking at a space is enough.
    QString rest = note.simplified();
    while (!rest.isEmpty()) {
        QByteArray line = utf8Cut(rest, kLine);
        // The line is measured in bytes but rest is indexed in UTF-16 units, hence the way back
        // through QString.
        const qsizetype taken = QString::fromUtf8(line).size();
        qsizetype cut = taken;
        if (taken < rest.size()) {
            // The search starts at the character just after the cut, so a line that ends exactly
            // with a word stays whole. With no space to break at, as in a word of over 80 bytes,
            // the cut by bytes stands.
            const qsizetype space = rest.lastIndexOf(u' ', taken);
            if (space > 0) {
                cut = space;
                line = rest.left(cut).toUtf8();
            }
        }
        lines << line;
        rest = rest.mid(cut).trimmed();
    }
    return lines;
}

// The seconds SPSS counts for a date and time: from the start of its calendar, 14 October 1582. Nothing before.
std::optional<double> spssSeconds(const DateTime &when)
{
    // Counted in days from the calendar's start: 1 January 1970 at 00:00:01.5 is 141428 days on,
    // which gives 12219379201.5.
    static const qint64 kCalendarStart = QDate(1582, 10, 14).toJulianDay();
    if (!when.isValid() || when.date().toJulianDay() < kCalendarStart) {
        return std::nullopt;
    }
    return double(when.date().toJulianDay() - kCalendarStart) * 86400.0 + double(when.microsecondOfDay()) / 1e6;
}

// Compared with names already in lower case, so the entries must be lower case too.
const QStringList &reservedNames()
{
    // Words of SPSS's syntax that no variable may be called, and the fixed variables of this file.
    static const QStringList names {u"all"_s, u"and"_s, u"by"_s, u"eq"_s, u"ge"_s, u"gt"_s, u"le"_s,
                                    u"lt"_s, u"ne"_s, u"not"_s, u"or"_s, u"to"_s, u"with"_s};
    return names;
}

// A group field as written: a numeric variable with the values as labels, or, for free text (more values than a
// breakdown takes), a string variable.
struct GroupVariable
{
    // The name as the project has it, used as the variable's label; name below is the form made
    // from it for SPSS.
    QString field;
    std::string fieldUtf8; // as the stored form names it
    QByteArray name;
    QStringList values; // sorted; code i + 1 is values[i]
    bool text = false;
    // In UTF-8 bytes, and used for string variables alone.
    qsizetype width = 1;
    // Belongs to the library's writer; null until write declares the variable.
    readstat_variable_t *variable = nullptr;
};

// Owns the library's writer for as long as a file is being written. The label sets and variables
// it returns belong to that writer and must not be used after it is gone.
class Writer
{
public:
    explicit Writer(QByteArray &out)
        : m_writer(rs().readstat_writer_init())
        , m_out(out)
    {
        if (m_writer == nullptr) {
            throw Failure(u"No hay memoria para escribir el archivo de SPSS"_s);
        }
        check(rs().readstat_set_data_writer(m_writer, &Writer::take));
    }
    ~Writer() { rs().readstat_writer_free(m_writer); }
    // A copy would free the same library object twice.
    Q_DISABLE_COPY_MOVE(Writer)

    readstat_writer_t *get() const { return m_writer; }
    // The library hands this pointer back to take with each block of bytes, so the array given to
    // the constructor has to outlive the writing.
    void *context() { return &m_out; }

    readstat_label_set_t *labels(const QByteArray &name, const QList<std::pair<double, QString>> &entries)
    {
        readstat_label_set_t *set = rs().readstat_add_label_set(m_writer, READSTAT_TYPE_DOUBLE, name.constData());
        for (const auto &[value, label] : entries) {
            rs().readstat_label_double_value(set, value, utf8Cut(label, SavExport::kMaxValueLabelBytes).constData());
        }
        return set;
    }

    // All numbers are stored as doubles; the format says how they are shown, and the label set,
    // when given, what the codes mean.
    readstat_variable_t *number(const char *name, const QString &label, const char *format, readstat_measure_t measure,
                                readstat_label_set_t *labels = nullptr, int columns = 8)
    {
        readstat_variable_t *variable = rs().readstat_add_variable(m_writer, name, READSTAT_TYPE_DOUBLE, 0);
        describe(variable, label, measure);
        rs().readstat_variable_set_format(variable, format);
        rs().readstat_variable_set_display_width(variable, columns);
        if (labels != nullptr) {
            rs().readstat_variable_set_label_set(variable, labels);
        }
        return variable;
    }

    // width is the room for the value in UTF-8 bytes, at least 1 even when all the texts are
    // empty.
    readstat_variable_t *string(const char *name, const QString &label, qsizetype width)
    {
        readstat_variable_t *variable =
            rs().readstat_add_variable(m_writer, name, READSTAT_TYPE_STRING, size_t(std::max<qsizetype>(1, width)));
        describe(variable, label, READSTAT_MEASURE_NOMINAL);
        // The data view's column: as wide as the longest value, within reason.
        constexpr qsizetype kNarrowest = 8;
        constexpr qsizetype kWidest = 40;
        // Affects the display only: a text of 300 bytes is stored whole and shown in a column of
        // 40.
        rs().readstat_variable_set_display_width(variable, int(std::clamp(width, kNarrowest, kWidest)));
        return variable;
    }

private:
    // Called by the C library, hence static, with the array arriving as context. Returning the
    // full length tells it that all the bytes were taken.
    static ssize_t take(const void *data, size_t length, void *context)
    {
        static_cast<QByteArray *>(context)->append(static_cast<const char *>(data), qsizetype(length));
        return ssize_t(length);
    }

    static void describe(readstat_variable_t *variable, const QString &label, readstat_measure_t measure)
    {
        // Both kinds of variable pass through here before anything else is set on them, so this
        // one test covers both.
        if (variable == nullptr) {
            throw Failure(u"No hay memoria para escribir el archivo de SPSS"_s);
        }
        rs().readstat_variable_set_label(variable, utf8Cut(label, SavExport::kMaxVariableLabelBytes).constData());
        rs().readstat_variable_set_measure(variable, measure);
    }

    readstat_writer_t *m_writer;
    QByteArray &m_out;
};

// Codes 1..n labelled with the question's answer texts.
QList<std::pair<double, QString>> answerLabels(ClosedQuestion question)
{
    // The code is the place in the list plus one, the same number a survey holds for its answer,
    // so rows can write that number as it is.
    QList<std::pair<double, QString>> labels;
    const QStringList texts = answerTexts(question);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        labels.append({double(i + 1), texts[i]});
    }
    return labels;
}

// The groups of every item, field by field in order of first appearance, with the values each takes.
std::vector<GroupVariable> groupVariables(const QList<SavExport::SavItem> &items, QStringList &taken)
{
    std::vector<GroupVariable> variables;
    QHash<QString, size_t> byField;
    for (const SavExport::SavItem &item : items) {
        for (const QString &field : item.groups.fields) {
            // Items that share a field share one variable, and so one set of codes.
            if (!byField.contains(field)) {
                byField.insert(field, variables.size());
                GroupVariable variable;
                variable.field = field;
                variable.fieldUtf8 = field.toStdString();
                // variableName gives ASCII only, so nothing is lost here.
                variable.name = SavExport::variableName(field, taken).toLatin1();
                taken << QString::fromLatin1(variable.name);
                variables.push_back(std::move(variable));
            }
        }
    }
    std::vector<QSet<QString>> seen(variables.size());
    const QString missing = GroupData::missingValue();
    for (const SavExport::SavItem &item : items) {
        for (const auto &[id, encoded] : item.groups.encodedById) {
            GroupData::forEachEncoded(encoded, [&](std::string_view name, std::string_view value) {
                const auto found = byField.constFind(QString::fromUtf8(name.data(), qsizetype(name.size())));
                // A stored value whose field is not among the listed ones has no variable and is
                // passed over.
                if (found == byField.cend()) {
                    return;
                }
                const QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
                // Neither an empty value nor the marker for a missing one gets a code; rows
                // holding them are written as missing.
                if (!text.isEmpty() && text != missing) {
                    seen[*found].insert(text);
                }
            });
        }
    }
    for (size_t i = 0; i < variables.size(); ++i) {
        GroupVariable &variable = variables[i];
        variable.values = QStringList(seen[i].cbegin(), seen[i].cend());
        // The set has no order of its own; sorting is what fixes the codes, so it must come before
        // any label or row uses a position in this list.
        GroupBreakdown::sortValues(variable.values);
        // Too many different values to be useful as labelled codes: the texts themselves are
        // written, and the loop below finds the room they need.
        variable.text = variable.values.size() > GroupData::kMaxBreakdownValues;
        if (variable.text) {
            for (const QString &value : std::as_const(variable.values)) {
                variable.width = std::max(variable.width, utf8Cut(value, SavExport::kMaxStringBytes).size());
            }
        }
    }
    return variables;
}

// A string variable's width is declared before the first row, so the texts are gone through once
// beforehand. The cut is the one the rows use, so no value outgrows its variable.
qsizetype widest(const QList<SavExport::SavItem> &items, const std::function<QString(const Survey &)> &text)
{
    qsizetype width = 1;
    for (const SavExport::SavItem &item : items) {
        for (const Survey &survey : item.surveys) {
            const QString value = text(survey);
            // UTF-8 takes at most three bytes per UTF-16 unit: most texts need no conversion to be measured.
            if (value.size() * 3 > width) {
                // With a width of 30 so far, a text of 10 units cannot be wider and is skipped;
                // one of 11 is converted and measured.
                width = std::max(width, utf8Cut(value, SavExport::kMaxStringBytes).size());
            }
        }
    }
    return width;
}

// items must not be empty. The question wordings come from the first item's project, also when
// several are compared. withItem adds the variable that tells the items apart and leaves the
// open-answer categories out.
QByteArray write(const QList<SavExport::SavItem> &items, bool withItem, const SavExport::Progress &progress)
{
    const Project &project = items.first().project;
    // Declared before writer, which keeps a reference to it and so must be destroyed first.
    QByteArray out;
    Writer writer(out);
    check(rs().readstat_writer_set_file_label(writer.get(),
                                              utf8Cut(withItem ? u"Comparación: "_s + project.name : project.name,
                                                      SavExport::kMaxFileLabelBytes)
                                                  .constData()));
    check(rs().readstat_writer_set_file_timestamp(writer.get(), std::time(nullptr)));
    check(rs().readstat_writer_set_compression(writer.get(), READSTAT_COMPRESS_ROWS));
    // The filter, in the file's notes, where the programs show them (lines of at most 80 bytes).
    for (const SavExport::SavItem &entry : items) {
        if (!entry.groups.filterSummary.isEmpty()) {
            QString note = u"Solo las encuestas del filtro: "_s + entry.groups.filterSummary;
            if (withItem) {
                // In a comparison each item may have a filter of its own, so the note says whose
                // it is.
                note = entry.name + u": "_s + note;
            }
            for (const QByteArray &line : noteLines(note)) {
                rs().readstat_add_note(writer.get(), line.constData());
            }
        }
    }

    // The fixed variables hold their names from the start: a group field called "Fecha" becomes
    // fecha_2.
    QStringList taken {u"id"_s, u"fecha"_s, u"origen"_s, u"p1"_s, u"p2"_s, u"p3"_s, u"isi"_s, u"peso_isg"_s,
                       u"abierta1"_s, u"abierta2"_s, u"elemento"_s};
    std::vector<GroupVariable> groups = groupVariables(items, taken);

    readstat_label_set_t *itemLabels = nullptr;
    if (withItem) {
        QList<std::pair<double, QString>> names;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The same position plus one is written in the rows below.
            names.append({double(i + 1), items[i].name});
        }
        itemLabels = writer.labels("elemento", names);
    }
    // These two codes are repeated by hand where the rows write the origin; change both together.
    readstat_label_set_t *originLabels = writer.labels("origen", {{1, u"local"_s}, {2, u"csv"_s}});
    readstat_label_set_t *yesNo = writer.labels("sinono", answerLabels(ClosedQuestion::Factibility));
    readstat_label_set_t *quality = writer.labels("calidad", answerLabels(ClosedQuestion::Quality));
    QList<std::pair<double, QString>> isiNames;
    // The range has to match the limit of 6 that the rows apply to this variable.
    for (int isi = 1; isi <= 6; ++isi) {
        isiNames.append({double(isi), getISIText(isi)});
    }
    readstat_label_set_t *isiLabels = writer.labels("isi", isiNames);

    // Null outside a comparison, which is also how the row loop knows to leave it out. The order
    // of these declarations is the order of the columns in the file.
    readstat_variable_t *item = withItem ? writer.number("elemento", u"Elemento comparado"_s, "F8.0",
                                                         READSTAT_MEASURE_NOMINAL, itemLabels)
                                         : nullptr;
    const qsizetype idWidth = widest(items, [](const Survey &s) { return s.id; });
    readstat_variable_t *id = writer.string("id", u"Identificador de la encuesta"_s, idWidth);
    readstat_variable_t *when = writer.number("fecha", u"Fecha de la encuesta"_s, "DATETIME20",
                                              READSTAT_MEASURE_SCALE, nullptr, 20);
    readstat_variable_t *origin = writer.number("origen", u"Origen de la encuesta"_s, "F8.0",
                                                READSTAT_MEASURE_NOMINAL, originLabels);
    readstat_variable_t *p1 = writer.number(
        "p1", questionWording(project.factibilityQuestion, FallbackQuestionTitle::factibility()), "F8.0",
        READSTAT_MEASURE_ORDINAL, yesNo);
    readstat_variable_t *p2 = writer.number(
        "p2", questionWording(project.viabilityQuestion, FallbackQuestionTitle::viability()), "F8.0",
        READSTAT_MEASURE_ORDINAL, yesNo);
    readstat_variable_t *p3 = writer.number(
        "p3", questionWording(project.qualityQuestion, FallbackQuestionTitle::quality()), "F8.0",
        READSTAT_MEASURE_ORDINAL, quality);
    readstat_variable_t *isi = writer.number("isi", u"Índice de satisfacción individual (ISI)"_s, "F8.0",
                                             READSTAT_MEASURE_ORDINAL, isiLabels);
    readstat_variable_t *weight = writer.number("peso_isg", u"Peso de la encuesta en el ISG"_s, "F5.2",
                                                READSTAT_MEASURE_SCALE);
    // A question without an answer counts as an empty text, here and in the rows.
    const qsizetype open1Width = widest(items, [](const Survey &s) { return s.openAnswer1.value_or(QString()); });
    const qsizetype open2Width = widest(items, [](const Survey &s) { return s.openAnswer2.value_or(QString()); });
    readstat_variable_t *open1 =
        writer.string("abierta1", questionWording(project.openQuestion1, FallbackQuestionTitle::open1()), open1Width);
    readstat_variable_t *open2 =
        writer.string("abierta2", questionWording(project.openQuestion2, FallbackQuestionTitle::open2()), open2Width);
    // One 0/1 variable per open-answer category (a project's file only: compared projects have categories of
    // their own), named after it; missing for a survey that left the question blank.
    struct CategoryVariable
    {
        int question = 0;
        qint64 id = 0;
        readstat_variable_t *variable = nullptr;
    };
    std::vector<CategoryVariable> categories;
    const std::array<OpenAnswers::Coding, OpenAnswers::kQuestions> &codings = items.first().groups.codings;
    // The group fields, in their order; then the categories.
    for (GroupVariable &group : groups) {
        if (group.text) {
            group.variable = writer.string(group.name.constData(), group.field, group.width);
            continue;
        }
        QList<std::pair<double, QString>> values;
        for (qsizetype i = 0; i < group.values.size(); ++i) {
            values.append({double(i + 1), group.values[i]});
        }
        // Variable names are unique, so the label sets named after them are too.
        readstat_label_set_t *set = writer.labels("grupo_" + group.name, values);
        group.variable = writer.number(group.name.constData(), group.field, "F8.0", READSTAT_MEASURE_NOMINAL, set);
    }
    if (!withItem) {
        readstat_label_set_t *named = nullptr;
        for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
            for (const OpenAnswers::Category &category : codings[q].categories) {
                // Made at the first category and shared by the rest; a project without categories
                // gets no such set.
                if (named == nullptr) {
                    named = writer.labels("categoria", {{0, u"No"_s}, {1, u"Sí"_s}});
                }
                // Category "Precio alto" of the first question gives a1_precio_alto. The prefix
                // keeps equal category names of the two questions apart.
                const QByteArray name =
                    SavExport::variableName(u"a%1_%2"_s.arg(q + 1).arg(category.name), taken).toLatin1();
                taken << QString::fromLatin1(name);
                const QString label = u"%1 (pregunta abierta %2)"_s.arg(category.name).arg(q + 1);
                categories.push_back({q, category.id, writer.number(name.constData(), label, "F1.0",
                                                                      READSTAT_MEASURE_NOMINAL, named)});
            }
        }
    }

    // The library is told the number of rows before the first one, so this has to count exactly
    // the surveys the loop below writes.
    long cases = 0;
    for (const SavExport::SavItem &entry : items) {
        cases += long(entry.surveys.size());
    }
    // Variables and label sets must all be declared by now; from here on only rows follow.
    check(rs().readstat_begin_writing_sav(writer.get(), writer.context(), cases));

    const auto number = [&writer](readstat_variable_t *variable, std::optional<double> value) {
        check(value ? rs().readstat_insert_double_value(writer.get(), variable, *value)
                    : rs().readstat_insert_missing_value(writer.get(), variable));
    };
    const qsizetype yesNoCount = answerTexts(ClosedQuestion::Factibility).size();
    const qsizetype qualityCount = answerTexts(ClosedQuestion::Quality).size();
    // Lets through only numbers that have a label: with two answers, 1 and 2 pass, while 0 or 3
    // become missing.
    const auto code = [](int value, qsizetype count) -> std::optional<double> {
        return value >= 1 && value <= count ? std::optional<double>(value) : std::nullopt;
    };
    const auto text = [&writer](readstat_variable_t *variable, const QString &value) {
        check(rs().readstat_insert_string_value(writer.get(), variable,
                                                utf8Cut(value, SavExport::kMaxStringBytes).constData()));
    };
    qint64 done = 0;
    // Filled by findEncoded and kept outside the loops, so its memory can serve again for the next
    // survey.
    std::string value;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const SavExport::SavItem &entry = items[index];
        for (const Survey &survey : entry.surveys) {
            check(rs().readstat_begin_row(writer.get()));
            // The survey's stored group values, looked up once for all its fields.
            const auto &stored = entry.groups.encodedById;
            // Without group fields the search is skipped, as nothing would use its result. A
            // survey with no stored groups gets empty texts or missing values below.
            const auto encoded = groups.empty() ? stored.end() : stored.find(survey.id.toStdString());
            for (const GroupVariable &group : groups) {
                QString found;
                if (encoded != stored.end()
                    && GroupData::findEncoded(encoded->second, group.fieldUtf8, value)) {
                    found = QString::fromStdString(value);
                }
                if (found == GroupData::missingValue()) {
                    found.clear();
                }
                if (group.text) {
                    text(group.variable, found);
                } else {
                    // Found at position 0, the value is written as 1, matching its label; an
                    // absent value gives -1 and is written as missing.
                    const qsizetype at = found.isEmpty() ? -1 : group.values.indexOf(found);
                    number(group.variable, at < 0 ? std::nullopt : std::optional<double>(at + 1));
                }
            }
            if (item != nullptr) {
                number(item, double(index + 1));
            }
            text(id, survey.id);
            number(when, spssSeconds(survey.createdAt));
            // An origin other than these two is left missing rather than counted as either.
            number(origin, survey.origin == u"csv"_s     ? std::optional<double>(2)
                           : survey.origin == u"local"_s ? std::optional<double>(1)
                                                         : std::nullopt);
            number(p1, code(survey.question1, yesNoCount));
            number(p2, code(survey.question2, yesNoCount));
            number(p3, code(survey.question3, qualityCount));
            number(isi, code(survey.isi, 6));
            number(weight, isgWeight(survey.isi));
            text(open1, survey.openAnswer1.value_or(QString()));
            text(open2, survey.openAnswer2.value_or(QString()));
            if (!categories.empty()) {
                // Worked out once per survey, since all the categories of a question are tested
                // against the same key.
                const std::array<QString, OpenAnswers::kQuestions> keys {
                    OpenAnswers::answerKey(survey.openAnswer1.value_or(QString())),
                    OpenAnswers::answerKey(survey.openAnswer2.value_or(QString()))};
                for (const CategoryVariable &category : categories) {
                    const QString &key = keys[category.question];
                    // Three outcomes: missing for an empty key, 1 when the answer has this
                    // category, 0 when it was answered but does not.
                    number(category.variable,
                           key.isEmpty() ? std::nullopt
                                         : std::optional<double>(
                                               codings[category.question].categoriesOf(key).contains(category.id)));
                }
            }
            check(rs().readstat_end_row(writer.get()));
            // With 2500 surveys, progress is called at 1000 and at 2000. A false from it stops the
            // work; the exception then destroys writer, which frees the library's object, and the
            // bytes so far are dropped.
            if (++done % kProgressEvery == 0 && progress && !progress(done)) {
                throw ReportCancelled();
            }
        }
    }
    // The bytes are a complete file only once this has succeeded.
    check(rs().readstat_end_writing(writer.get()));
    return out;
}

} // namespace

namespace SavExport {

// A project on its own is written as a list of one item, without the variable that tells items
// apart.
QByteArray savBytes(const Project &project, const QList<Survey> &surveys, const Progress &progress,
                    const SavGroups &groups)
{
    return write({SavItem {project, project.name, surveys, groups}}, false, progress);
}

QByteArray comparisonSavBytes(const QList<SavItem> &items, const Progress &progress)
{
    // write takes the first item without looking, so an empty list has to be stopped here.
    if (items.isEmpty()) {
        throw Failure(u"No hay nada que comparar"_s);
    }
    return write(items, true, progress);
}

// The id and the extension go in as the suffix, so a very long project name is cut and they stay
// whole: "Aula 3" with id "x1" gives "Aula 3_x1.sav".
QString proposedSaveName(const Project &project)
{
    return safeFileName(project.name, u'_' + safeFileName(project.id) + u".sav"_s);
}

QString shareFileName(const QString &projectName)
{
    return safeFileName(projectName, u"_encuestas.sav"_s);
}

// "Año de ingreso" becomes ano_de_ingreso. The result differs from all the names in taken but is
// not added to it; the caller does that before asking for the next one.
QString variableName(const QString &field, const QStringList &taken)
{
    // Letters without their accents, digits and "_"; anything else joins words with one "_".
    QString name;
    // Decomposing splits "ñ" into "n" and a combining mark, so the plain letter is kept and the
    // mark dropped without leaving a "_".
    for (const QChar c : field.normalized(QString::NormalizationForm_D).toLower()) {
        if (c.unicode() < 0x80 && (c.isLetterOrNumber())) {
            name += c;
        } else if (c.category() != QChar::Mark_NonSpacing && !name.endsWith(u'_') && !name.isEmpty()) {
            name += u'_';
        }
    }
    while (name.endsWith(u'_')) {
        name.chop(1);
    }
    constexpr qsizetype kLongest = 32;
    // A field of signs alone, such as "¿?", ends up as "grupo"; "2024" becomes g_2024, as a name
    // has to start with a letter.
    if (name.isEmpty()) {
        name = u"grupo"_s;
    } else if (!name.at(0).isLetter()) {
        name.prepend(u"g_"_s);
    }
    // Comes after the prefix, so that it counts too. The name is ASCII by now, so characters and
    // bytes are the same.
    name.truncate(kLongest);
    // The field "By" becomes by_. The reserved words are short, so the added character stays
    // within the limit.
    if (reservedNames().contains(name)) {
        name += u"_"_s;
    }
    QString unique = name;
    // A second "sexo" becomes sexo_2, a third sexo_3. The name gives way to the suffix: one of 32
    // characters is cut to 30 before "_2". Case is ignored because SPSS does not tell names apart
    // by it.
    for (int n = 2; taken.contains(unique, Qt::CaseInsensitive); ++n) {
        const QString suffix = u'_' + QString::number(n);
        unique = name.left(kLongest - suffix.size()) + suffix;
    }
    return unique;
}

} // namespace SavExport
