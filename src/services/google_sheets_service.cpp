#include "google_sheets_service.h"

#include "core/failure.h"
#include "core/isi_calculator.h"
#include "core/survey.h"
#include "core/ulid.h"
#include "csv_reader.h"
#include "response_timestamp.h"
#include "storage/database_helper.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QStringDecoder>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

int g_transferTimeoutMs = 60000;

} // namespace

void GoogleSheetsService::setTransferTimeoutMs(int ms)
{
    g_transferTimeoutMs = ms;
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
    throw Failure(u"Respuesta inválida: "_s + lowered);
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
        throw Failure(u"Respuesta inválida: "_s + lowered);
    }
    return int(index) + 1;
}

QCoro::Task<> GoogleSheetsService::importSurveysFromCSV(QString url, QString projectId)
{
    QNetworkRequest request {QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(g_transferTimeoutMs);

    std::unique_ptr<QNetworkReply> reply(network().get(request));
    if (!reply->isFinished()) {
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool gotStatus = status.isValid();
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Only the transfer timeout cancels a download: the server went silent.
        throw Failure(u"El servidor dejó de responder durante la descarga"_s);
    }
    if (reply->error() != QNetworkReply::NoError && (!gotStatus || status.toInt() == 200)) {
        // No answer at all, or an answer cut off: the network's own description.
        throw Failure(reply->errorString());
    }
    if (!gotStatus || status.toInt() != 200) {
        throw Failure(u"Error al descargar CSV"_s);
    }
    // A sheet that is not published answers with a sign-in page, not with rows.
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    if (contentType.startsWith(u"text/html"_s)) {
        throw Failure(u"Error al descargar CSV"_s);
    }
    const QByteArray body = reply->readAll();
    reply.reset();

    // Everything from here to the commit runs without a suspension: a second import of the same project
    // cannot read the stored time stamps until this one has committed, so it never stores a response twice.
    storeSheet(body, projectId);
}

void GoogleSheetsService::storeSheet(const QByteArray &body, const QString &projectId)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError()) {
        throw Failure(u"Codificación UTF-8 no válida en el CSV descargado"_s);
    }

    const QList<QStringList> rows = CsvReader::parse(text);
    if (rows.isEmpty()) {
        throw Failure(u"CSV vacío"_s);
    }

    DatabaseHelper &db = DatabaseHelper::instance();
    const QSet<QString> storedTimes = db.getSurveyTimesByProject(projectId);

    QList<Survey> fresh;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &cells = rows[r];
        if (cells.size() < 5) {
            throw Failure(u"Fila incompleta: "_s + cells.join(u','));
        }
        const std::optional<DateTime> when = readResponseTimestamp(cells[0]);
        if (!when || storedTimes.contains(when->toIsoString())) {
            continue;
        }
        Survey survey;
        survey.question1 = _mapQuestion1(cells[1].toLower());
        survey.question2 = _mapQuestion1(cells[2].toLower());
        survey.question3 = _mapQuestion3(cells[3].toLower());
        survey.openAnswer1 = cells[4];
        survey.openAnswer2 = cells.size() >= 6 ? cells[5] : QString();
        survey.id = Ulid::generate();
        survey.isi = calculateISI(survey.question1, survey.question2, survey.question3);
        survey.createdAt = *when;
        survey.projectId = projectId;
        survey.origin = u"csv"_s;
        fresh.append(std::move(survey));
    }

    db.runTransaction([&fresh](SQLite::Database &connection) { DatabaseHelper::insertSurveys(connection, fresh); });
}
