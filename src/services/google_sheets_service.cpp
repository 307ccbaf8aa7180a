#include "google_sheets_service.h"

#include "backups.h"
#include "core/failure.h"
#include "core/isi_calculator.h"
#include "core/ulid.h"
#include "core/worker.h"
#include "csv_reader.h"
#include "download_spool.h"
#include "import_cancelled.h"
#include "import_progress.h"
#include "response_file.h"
#include "response_timestamp.h"
#include "sheet_columns.h"
#include "storage/bulk_job.h"
#include "storage/group_store.h"
#include "storage/database_helper.h"
#include "utf8_text.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

int g_transferTimeoutMs = 60000;
int g_overallTimeoutMs = GoogleSheetsService::kOverallTimeoutMs;
int g_rateGraceMs = GoogleSheetsService::kRateGraceMs;
int g_minBytesPerSecond = GoogleSheetsService::kMinBytesPerSecond;

void report(ImportProgress *progress, const QString &text)
{
    if (progress != nullptr) {
        Q_EMIT progress->changed(text);
    }
}
qint64 g_maxDownloadBytes = GoogleSheetsService::kMaxDownloadBytes;

const QString kNotAWebLink = u"La dirección no es un enlace web válido"_s;

// The network's failures in the user's words (the network library's own texts are English).
QString networkFailureText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return u"No se pudo conectar con el servidor"_s;
    case QNetworkReply::RemoteHostClosedError:
        return u"La conexión se cerró antes de terminar la descarga"_s;
    case QNetworkReply::HostNotFoundError:
        return u"No se encontró el servidor"_s;
    case QNetworkReply::ProtocolUnknownError:
        return kNotAWebLink;
    case QNetworkReply::TimeoutError:
        return u"El servidor tardó demasiado en responder"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"No se pudo establecer una conexión segura con el servidor"_s;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return u"La red no está disponible"_s;
    case QNetworkReply::TooManyRedirectsError:
        return u"El servidor redirigió demasiadas veces"_s;
    case QNetworkReply::InsecureRedirectError:
        return u"El servidor redirigió a una dirección no segura"_s;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return u"No se pudo conectar a través del proxy"_s;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return u"El proxy pide autenticación"_s;
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return u"El servidor respondió de forma no válida"_s;
    default:
        return u"Error de red al descargar el CSV"_s;
    }
}

// What the download holds unread at most before it waits for the window's thread to take it.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

// How much of a file is read ahead to find its separator in the headings.
constexpr qsizetype kHeadingsLookedAt = 1024 * 1024;

const QString kInvalidUtf8 = u"Codificación UTF-8 no válida en el CSV descargado"_s;

// The sheet's text checked as UTF-8 as it is read, its byte-order mark left out. A character the download left
// unfinished at the very end gives nothing.
CsvReader::NextPiece checkedUtf8(CsvReader::NextPiece raw)
{
    struct State
    {
        qsizetype tail = 0; // bytes of a character the last piece left unfinished, at the end of the buffer
        bool started = false;
    };
    auto state = std::make_shared<State>();
    return [raw = std::move(raw), state](QByteArray &buffer) {
        const qsizetype from = buffer.size() - state->tail;
        const bool more = raw(buffer);
        if (!state->started) {
            state->started = true;
            if (buffer.startsWith("\xEF\xBB\xBF")) {
                buffer.remove(0, 3);
            }
        }
        const Utf8Text::Check check = Utf8Text::check(QByteArrayView(buffer).sliced(std::min(from, buffer.size())));
        if (!check.valid) {
            throw Failure(kInvalidUtf8);
        }
        state->tail = check.unfinishedTail;
        if (!more) {
            buffer.chop(check.unfinishedTail);
        }
        return more;
    };
}

} // namespace

void GoogleSheetsService::setTransferTimeoutMs(int ms)
{
    g_transferTimeoutMs = ms;
}

void GoogleSheetsService::setDownloadLimits(int overallMs, int rateGraceMs, int minBytesPerSecond)
{
    g_overallTimeoutMs = overallMs;
    g_rateGraceMs = rateGraceMs;
    g_minBytesPerSecond = minBytesPerSecond;
}

void GoogleSheetsService::setMaxDownloadBytes(qint64 bytes)
{
    g_maxDownloadBytes = bytes;
}

QNetworkAccessManager &GoogleSheetsService::network()
{
    // One manager for the life of the program: destroying it under a waiting reply would crash the wait.
    static QNetworkAccessManager *manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

int GoogleSheetsService::_mapQuestion1(const QString &lowered)
{
    if (lowered == u"sí"_s || lowered == u"si"_s) {
        return 1;
    }
    if (lowered == u"no sé"_s || lowered == u"no se"_s) {
        return 2;
    }
    if (lowered == u"no"_s) {
        return 3;
    }
    throw Failure(u"Respuesta inválida: "_s + quotedInMessage(lowered));
}

int GoogleSheetsService::_mapQuestion3(const QString &lowered)
{
    static const QStringList answers {u"muy buena"_s,
                                      u"no es tan buena"_s,
                                      u"me es indiferente"_s,
                                      u"menos calidad de lo esperado"_s,
                                      u"no tiene ninguna calidad"_s,
                                      u"no sé qué decir"_s};
    const qsizetype index = answers.indexOf(lowered);
    if (index < 0) {
        throw Failure(u"Respuesta inválida: "_s + quotedInMessage(lowered));
    }
    return int(index) + 1;
}

QCoro::Task<> GoogleSheetsService::importSurveysFromCSV(QString url, QString projectId, ImportProgress *progress)
{
    // Counted from the request on: the database file is not swapped under an import.
    const BulkJob job;
    const QUrl link(url);
    // Only a web link is fetched: any other scheme (a local file among them) is not a published sheet.
    if (const QString scheme = link.scheme().toLower(); scheme != u"http"_s && scheme != u"https"_s) {
        throw Failure(kNotAWebLink);
    }
    QNetworkRequest request {link};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(g_transferTimeoutMs);

    std::unique_ptr<QNetworkReply> reply(network().get(request));
    // The network thread stops reading once this much waits unread, so no one piece taken on this thread is
    // large enough to hold the window.
    reply->setReadBufferSize(kReadBufferBytes);
    // A body past the limit is refused as soon as its announced length or the bytes received show it,
    // before it can exhaust memory. The flag and the body live in this frame, which outlives the reply.
    bool tooLarge = false;
    DownloadSpool body;
    QNetworkReply *const live = reply.get();
    const qint64 limit = g_maxDownloadBytes;
    const auto refuse = [live, &tooLarge] {
        tooLarge = true;
        live->abort();
    };
    QObject::connect(live, &QNetworkReply::metaDataChanged, live, [live, limit, refuse, &body] {
        const QVariant length = live->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            refuse();
        } else if (length.isValid()) {
            body.expect(length.toLongLong());
        }
    });
    // Why the download was dropped, when it was: these flags live in this frame too.
    bool tooLong = false;
    bool tooSlow = false;
    bool cancelled = false;
    qint64 receivedSoFar = 0;
    QTimer::singleShot(g_overallTimeoutMs, live, [live, &tooLong] {
        tooLong = true;
        live->abort();
    });
    // After the grace time the bytes received must keep up, on average since the start, with the least rate.
    QElapsedTimer started;
    started.start();
    auto *rateCheck = new QTimer(live);
    rateCheck->setInterval(std::max(50, g_rateGraceMs / 12));
    QObject::connect(rateCheck, &QTimer::timeout, live, [live, &started, &tooSlow, &receivedSoFar] {
        if (receivedSoFar < qint64(g_minBytesPerSecond) * started.elapsed() / 1000) {
            tooSlow = true;
            live->abort();
        }
    });
    QTimer::singleShot(g_rateGraceMs, rateCheck, qOverload<>(&QTimer::start));
    if (progress != nullptr) {
        QObject::connect(progress, &ImportProgress::cancelRequested, live, [live, &cancelled] {
            cancelled = true;
            live->abort();
        });
    }
    // The body is taken piece by piece as it arrives: one copy of a large sheet at the end would hold the window.
    // A large one goes to a temporary file; when that cannot be written the download is given up.
    bool notKept = false;
    QObject::connect(live, &QNetworkReply::readyRead, live, [live, &body, &notKept] {
        if (!body.take(*live)) {
            notKept = true;
            live->abort();
        }
    });
    QObject::connect(live, &QNetworkReply::downloadProgress, live,
                     [limit, refuse, progress, &receivedSoFar](qint64 received, qint64 total) {
                         receivedSoFar = received;
                         if (received > limit) {
                             refuse();
                             return;
                         }
                         const QString done = QString::number(double(received) / 1e6, 'f', 1);
                         // With an announced size the user also sees how far along it is.
                         if (total > 0) {
                             report(progress, u"Descargando respuestas: "_s + done + u" de "_s
                                                  + QString::number(double(total) / 1e6, 'f', 1) + u" MB ("_s
                                                  + QString::number(100 * received / total) + u" %)"_s);
                         } else {
                             report(progress, u"Descargando respuestas: "_s + done + u" MB"_s);
                         }
                     });
    report(progress, u"Descargando respuestas…"_s);
    if (!reply->isFinished()) {
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    }
    if (cancelled || (progress != nullptr && progress->isCancelled())) {
        throw ImportCancelled();
    }
    if (tooLarge) {
        throw Failure(u"El CSV descargado es demasiado grande (más de 500 MB)"_s);
    }
    if (notKept) {
        throw Failure(body.failure());
    }
    if (tooLong) {
        throw Failure(u"La descarga tardó demasiado y se interrumpió; inténtelo de nuevo más tarde"_s);
    }
    if (tooSlow) {
        throw Failure(u"La descarga avanzaba demasiado despacio y se interrumpió; inténtelo de nuevo más tarde"_s);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool gotStatus = status.isValid();
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Only the transfer timeout cancels a download: the server went silent.
        throw Failure(u"El servidor dejó de responder durante la descarga"_s);
    }
    // A redirect loop ends on a redirect's status: its own words, not the generic failure.
    if (reply->error() == QNetworkReply::TooManyRedirectsError
        || reply->error() == QNetworkReply::InsecureRedirectError) {
        throw Failure(networkFailureText(reply->error()));
    }
    if (reply->error() != QNetworkReply::NoError && (!gotStatus || status.toInt() == 200)) {
        // No answer at all, or an answer cut off.
        throw Failure(networkFailureText(reply->error()));
    }
    if (!gotStatus || status.toInt() != 200) {
        throw Failure(u"Error al descargar CSV"_s);
    }
    // A sheet that is not published answers with a sign-in page, not with rows.
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    if (contentType.startsWith(u"text/html"_s)) {
        throw Failure(u"Error al descargar CSV"_s);
    }
    if (!body.take(*reply)) {
        throw Failure(body.failure());
    }
    reply.reset();
    CsvReader::NextPiece text = body.takeText();

    // The file is opened (and given its tables) here first, so the worker's connection finds it ready.
    DatabaseHelper &helper = DatabaseHelper::instance();
    helper.database();
    const QString path = helper.databasePath();
    // Decoding, reading, comparing and storing a large sheet takes longer than a window may stay frozen.
    auto store = [text = std::move(text), path, projectId, progress]() mutable {
        const std::unique_ptr<SQLite::Database> connection = DatabaseHelper::openWorkerConnection(path);
        storeSheetText(std::move(text), projectId, connection.get(), progress);
    };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<> storing = Worker::run(std::move(store));
    co_await storing;
}

void GoogleSheetsService::storeSheet(QByteArray body, const QString &projectId, SQLite::Database *connection,
                                     ImportProgress *progress)
{
    storeSheetText(CsvReader::wholeText(std::move(body)), projectId, connection, progress);
}

void GoogleSheetsService::storeSheetText(CsvReader::NextPiece text, const QString &projectId,
                                         SQLite::Database *connection, ImportProgress *progress)
{
    report(progress, u"Leyendo respuestas…"_s);
    // Read as the bytes they are, checked as UTF-8 a piece at a time: a text made of a large sheet would take
    // twice its size again.
    storeResponses(checkedUtf8(std::move(text)), projectId, Reading {}, connection, progress);
}

namespace {

// A row of a file that cannot be used, with the reason the user is told.
struct SkippedRow
{
    QString reason;
};

constexpr int kColumns = 5;

// The codes of the answer texts met so far, by their bytes as written: a sheet repeats a handful of them, and
// each is lower-cased and looked up once.
class AnswerCodes
{
public:
    explicit AnswerCodes(int (*map)(const QString &))
        : m_map(map)
    {
    }

    // The code of the cell's text; fails as map does.
    int code(std::string_view cell)
    {
        for (const auto &[text, known] : m_known) {
            if (text == cell) {
                return known;
            }
        }
        const int found = m_map(Utf8Text::toQString(cell).toLower());
        // Past this many, a column holds free text rather than answers: stop remembering it.
        if (m_known.size() < 32) {
            m_known.emplace_back(std::string(cell), found);
        }
        return found;
    }

private:
    int (*m_map)(const QString &);
    std::vector<std::pair<std::string, int>> m_known;
};

} // namespace

namespace {

// ASCII blanks around a cell's text, as a group value is kept.
std::string_view trimmedCell(std::string_view cell)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!cell.empty() && blank(cell.front())) {
        cell.remove_prefix(1);
    }
    while (!cell.empty() && blank(cell.back())) {
        cell.remove_suffix(1);
    }
    return cell;
}

// Writes a row's group values in their stored form straight from the cells' bytes: the field names are encoded
// once, and no text object is made per cell.
class GroupEncoder
{
public:
    explicit GroupEncoder(const SheetLayout &layout)
        : m_columns(layout.groupColumns)
    {
        for (const QString &name : layout.groupNames) {
            GroupValues one {{name, QString()}};
            std::string encoded = GroupData::encode(one);
            // {"name":""} without its value and closing brace: "name": then the value is appended.
            m_names.push_back(encoded.substr(1, encoded.size() - 4));
        }
        m_missing = GroupData::encode({{QString(), GroupData::missingValue()}});
        m_missing = m_missing.substr(4, m_missing.size() - 5);
    }

    bool any() const { return !m_columns.isEmpty(); }

    const std::string &encode(const CsvReader::Utf8Row &cells)
    {
        m_out.clear();
        m_out.push_back('{');
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (i > 0) {
                m_out.push_back(',');
            }
            m_out.append(m_names[size_t(i)]);
            const int column = m_columns[i];
            const std::string_view cell = column < int(cells.size()) ? trimmedCell(cells[size_t(column)])
                                                                     : std::string_view();
            if (cell.empty()) {
                m_out.append(m_missing);
            } else {
                GroupData::appendJsonString(m_out, cell);
            }
        }
        m_out.push_back('}');
        return m_out;
    }

private:
    QList<int> m_columns;
    std::vector<std::string> m_names;
    std::string m_missing;
    std::string m_out;
};

// The first value of each column that is not empty, among the first rows of a sheet: what the column dialog shows.
class ColumnSamples
{
public:
    static constexpr int kRowsLooked = 200;

    void take(const CsvReader::Utf8Row &cells)
    {
        if (m_rows++ >= kRowsLooked) {
            return;
        }
        if (m_samples.size() < qsizetype(cells.size())) {
            m_samples.resize(qsizetype(cells.size()));
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            if (m_samples[qsizetype(i)].isEmpty()) {
                const std::string_view cell = trimmedCell(cells[i]);
                m_samples[qsizetype(i)] = Utf8Text::toQString(cell.substr(0, std::min<size_t>(cell.size(), 400)));
            }
        }
    }
    QStringList samples(qsizetype columns) const
    {
        QStringList out = m_samples;
        out.resize(columns);
        return out;
    }

private:
    QStringList m_samples;
    int m_rows = 0;
};

} // namespace

ImportSummary GoogleSheetsService::storeResponses(CsvReader::NextPiece text, const QString &projectId,
                                                  const Reading &reading, SQLite::Database *connection,
                                                  ImportProgress *progress)
{
    SQLite::Database &db = connection != nullptr ? *connection : DatabaseHelper::instance().database();
    // From the stored-times read to the commit no other import stores.
    const std::unique_lock<std::mutex> storing = BulkJob::exclusive();
    const std::vector<qint64> storedTimes = DatabaseHelper::surveyTimeKeys(db, projectId);
    const auto isStored = [&storedTimes](const DateTime &when) {
        const std::optional<qint64> key = when.exactKey();
        return key && std::binary_search(storedTimes.cbegin(), storedTimes.cend(), *key);
    };
    // Which column holds which answer is known once the headings are read, by the project's wordings or the
    // user's saved choice.
    const std::optional<Project> projectRecord = DatabaseHelper::readProject(db, projectId);
    const std::optional<GroupStore::SheetRecord> sheet = GroupStore::readSheet(db, projectId);
    const std::optional<ColumnChoice> savedChoice =
        sheet ? ColumnChoice::fromJson(sheet->columnMap) : std::optional<ColumnChoice>();
    QStringList headings;
    SheetLayout layout;
    std::optional<GroupEncoder> groups;
    ColumnSamples samples;

    const bool skipping = reading.skipUnreadableRows;
    AnswerCodes yesNoCodes(&_mapQuestion1);
    AnswerCodes qualityCodes(&_mapQuestion3);
    const auto answer = [&](const CsvReader::Utf8Row &cells, int question) {
        const size_t column = size_t(layout.answers[size_t(question - 1)]);
        try {
            return question == 3 ? qualityCodes.code(cells[column]) : yesNoCodes.code(cells[column]);
        } catch (const Failure &) {
            if (!skipping) {
                throw;
            }
            throw SkippedRow {u"respuesta no válida: "_s
                              + (cells[column].empty() ? u"(vacía)"_s
                                                       : quotedInMessage(Utf8Text::toQString(cells[column])))};
        }
    };
    const auto openAnswer = [&layout](const CsvReader::Utf8Row &cells, int which) {
        const int column = layout.answers[size_t(which)];
        return column >= 0 && column < int(cells.size()) ? cells[size_t(column)] : std::string_view();
    };
    // The index of each combination of answers, worked out once.
    std::array<int, 3 * 3 * 6> isiOf {};
    const auto isi = [&isiOf](int question1, int question2, int question3) {
        int &known = isiOf[size_t(((question1 - 1) * 3 + question2 - 1) * 6 + question3 - 1)];
        if (known == 0) {
            known = calculateISI(question1, question2, question3);
        }
        return known;
    };
    // Rows go to the insert statement as they are read, inside one transaction: a failure further on rolls
    // every one of them back, and no list of the whole sheet is ever built. The transaction starts with the
    // first new row, after the backup of the file as it was.
    std::optional<DatabaseHelper::ChangesHeldInMemory> held;
    std::optional<DatabaseHelper::ParentChecksOff> unchecked;
    std::optional<SQLite::Transaction> transaction;
    std::optional<DatabaseHelper::SurveyInserter> inserter;
    std::optional<GroupStore::Inserter> groupInserter;
    ImportSummary summary;
    qint64 rowNumber = 0;
    int requiredCells = kColumns;
    const std::string project = projectId.toStdString();
    QString timeText;
    std::string createdAt;
    // The headings are kept even when the sheet cannot be read as it stands, so that its columns can be chosen.
    const auto keepHeadingsOfFailedSheet = [&] {
        if (!projectRecord || headings.isEmpty()) {
            return;
        }
        inserter.reset();
        groupInserter.reset();
        transaction.reset();
        unchecked.reset();
        held.reset();
        try {
            SQLite::Transaction own(db);
            GroupStore::writeSheetHeadings(db, projectId, headings, samples.samples(headings.size()));
            own.commit();
        } catch (const std::exception &) {
            // The import's own failure is the one to tell.
        }
    };
    try {
        CsvReader::forEachRow(
            text,
            [&](const CsvReader::Utf8Row &cells) {
                ++rowNumber;
                if (rowNumber == 1) {
                    for (const std::string_view cell : cells) {
                        headings << Utf8Text::toQString(cell);
                    }
                    if (projectRecord) {
                        layout = SheetColumns::resolve(headings, *projectRecord, savedChoice);
                    }
                    if (skipping && !layout.byHeading && cells.size() < kColumns) {
                        throw Failure(u"El archivo no tiene las columnas esperadas: marca temporal, las tres "
                                      u"respuestas cerradas y las dos abiertas, en ese orden"_s);
                    }
                    requiredCells = layout.requiredCells();
                    groups.emplace(layout);
                    return;
                }
                // A file saved from a spreadsheet often ends in rows of empty cells; they hold no response.
                if (skipping
                    && std::all_of(cells.cbegin(), cells.cend(), [](std::string_view c) { return c.empty(); })) {
                    return;
                }
                ++summary.dataRows;
                samples.take(cells);
                try {
                    if (int(cells.size()) < requiredCells) {
                        if (!skipping) {
                            QStringList texts;
                            for (const std::string_view cell : cells) {
                                texts.append(Utf8Text::toQString(cell));
                            }
                            throw Failure(u"Fila incompleta: "_s + quotedInMessage(texts.join(u',')));
                        }
                        throw SkippedRow {u"faltan columnas"_s};
                    }
                    // A NUL inside a cell is no text a person typed, and would cut the answer short in other programs.
                    if (skipping && std::any_of(cells.cbegin(), cells.cend(), [](std::string_view cell) {
                            return cell.find('\0') != std::string_view::npos;
                        })) {
                        throw SkippedRow {u"contiene un carácter nulo"_s};
                    }
                    Utf8Text::assign(timeText, cells[size_t(layout.timestamp)]);
                    const std::optional<DateTime> when = readResponseTimestamp(timeText, reading.timestamps);
                    if (!when) {
                        throw SkippedRow {u"fecha no válida"_s};
                    }
                    if (isStored(*when)) {
                        ++summary.known;
                        return;
                    }
                    RowCodec::SurveyTexts survey;
                    survey.question1 = answer(cells, 1);
                    survey.question2 = answer(cells, 2);
                    survey.question3 = answer(cells, 3);
                    survey.openAnswer1 = openAnswer(cells, 3);
                    survey.openAnswer2 = openAnswer(cells, 4);
                    const std::array<char, Ulid::kLength> id = Ulid::generateAscii();
                    survey.id = std::string_view(id.data(), id.size());
                    survey.isi = isi(survey.question1, survey.question2, survey.question3);
                    createdAt.clear();
                    when->appendIsoString(createdAt);
                    survey.createdAt = createdAt;
                    survey.projectId = project;
                    survey.origin = "csv";
                    if (!transaction) {
                        Backups::backUpBeforeImport(db);
                        held.emplace(db);
                        // Every row is made here for this project, so the engine's look-up of its project for each
                        // one is left out; with the file held for writing from the start, the project stays.
                        unchecked.emplace(db);
                        transaction.emplace(db, SQLite::TransactionBehavior::IMMEDIATE);
                        if (!DatabaseHelper::readProject(db, projectId)) {
                            throw Failure(u"El proyecto ya no existe"_s);
                        }
                        inserter.emplace(db);
                        if (groups && groups->any()) {
                            groupInserter.emplace(db);
                        }
                    }
                    inserter->insert(survey);
                    if (groupInserter) {
                        groupInserter->insert(survey.id, groups->encode(cells));
                    }
                    ++summary.added;
                } catch (const SkippedRow &skipped) {
                    ++summary.unreadable;
                    if (summary.firstUnreadableRow == 0) {
                        summary.firstUnreadableRow = rowNumber;
                        summary.firstUnreadableReason = skipped.reason;
                    }
                }
            },
            reading.csv);
    } catch (const ImportCancelled &) {
        throw;
    } catch (const Failure &failure) {
        // Text that is not what it claims to be has no headings worth keeping.
        if (failure.message() != kInvalidUtf8) {
            keepHeadingsOfFailedSheet();
        }
        throw;
    } catch (...) {
        keepHeadingsOfFailedSheet();
        throw;
    }
    text = nullptr;
    if (rowNumber == 0) {
        throw Failure(u"CSV vacío"_s);
    }
    // Rows were there but not one could be read: a wrong file or a format this reading does not know. Saying
    // that the data was imported would hide it.
    if (summary.dataRows > 0 && summary.unreadable == summary.dataRows) {
        const QString where = QString::number(summary.firstUnreadableRow) + u", "_s + summary.firstUnreadableReason;
        if (summary.dataRows == 1) {
            throw Failure(u"No se pudo leer la única fila de respuestas (fila "_s + where + u')');
        }
        throw Failure(u"No se pudo leer ninguna de las "_s + QString::number(summary.dataRows)
                      + u" filas de respuestas (la primera: fila "_s + where + u')');
    }

    report(progress, u"Guardando %1 respuestas nuevas…"_s.arg(summary.added));
    // The last moment a cancel can still leave everything as it was.
    if (progress != nullptr && progress->isCancelled()) {
        throw ImportCancelled();
    }
    // The sheet's headings are kept for "Columnas de la hoja", with the project's group fields, in the import's
    // own transaction, or in one of their own when nothing new was stored.
    if (projectRecord && !headings.isEmpty()) {
        std::optional<SQLite::Transaction> own;
        if (!transaction) {
            own.emplace(db);
        }
        GroupStore::writeSheetHeadings(db, projectId, headings, samples.samples(headings.size()));
        if (summary.added > 0) {
            GroupStore::addFields(db, projectId, layout.groupNames);
        }
        if (own) {
            own->commit();
        }
    }
    if (transaction) {
        transaction->commit();
    }
    return summary;
}

QCoro::Task<ImportSummary> GoogleSheetsService::importSurveysFromFile(QString path, QString projectId,
                                                                      ImportProgress *progress)
{
    // Counted from the start: the database file is not swapped under an import.
    const BulkJob job;
    DatabaseHelper &helper = DatabaseHelper::instance();
    helper.database();
    const QString databasePath = helper.databasePath();
    report(progress, u"Leyendo el archivo…"_s);
    // Reading a file, decoding and storing it all take longer than a window may stay frozen.
    auto store = [path, databasePath, projectId, progress]() {
        const ResponseFile::Reader file(path);
        // A file of a million responses takes a while to store: how far the reading is, as it goes.
        CsvReader::NextPiece pieces = file.pieces([progress](int percent) {
            report(progress, u"Leyendo el archivo: %1 %"_s.arg(percent));
        });
        // The separator is told by the headings, read ahead to the first row end, which the reading then starts with.
        auto first = std::make_shared<std::optional<QByteArray>>(QByteArray());
        bool more = true;
        while (more && !(*first)->contains('\n') && !(*first)->contains('\r')
               && (*first)->size() < kHeadingsLookedAt) {
            more = pieces(**first);
        }
        Reading reading;
        reading.csv.separator = CsvReader::detectSeparator(QByteArrayView(**first));
        reading.timestamps = ResponseTimestampRules::forFiles();
        reading.skipUnreadableRows = true;
        CsvReader::NextPiece text = [first, more, pieces = std::move(pieces)](QByteArray &buffer) {
            if (!first->has_value()) {
                return pieces(buffer);
            }
            buffer.append(**first);
            first->reset();
            return more;
        };
        const std::unique_ptr<SQLite::Database> connection = DatabaseHelper::openWorkerConnection(databasePath);
        return storeResponses(std::move(text), projectId, reading, connection.get(), progress);
    };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<ImportSummary> storing = Worker::run(std::move(store));
    const ImportSummary summary = co_await storing;
    co_return summary;
}
