/*
 * Writes surveys as CSV text and turns that text into bytes, in one encoding for saving and
 * another for sharing. Building the text reports progress and can be cancelled through an
 * exception, which discards what was built. Numbers are written directly, while text cells pass
 * through the quoting helper.
 */
#include "csv_export.h"

#include "report_cancelled.h"
#include "safe_file_name.h"

#include <QStringBuilder>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kProgressEvery = 1000;

void appendCell(QString &out, const QString &cell)
{
    bool needsQuotes = false;
    for (const QChar c : cell) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) {
        out += cell;
        return;
    }
    out += u'"';
    for (const QChar c : cell) {
        if (c == u'"') {
            out += u'"';
        }
        out += c;
    }
    out += u'"';
}

} // namespace

namespace CsvExport {

// Each survey begins with its line break, so none follows the last, and an empty list gives the
// heading alone. The cells must keep the order of the heading.
QString buildCsvText(const QList<Survey> &surveys, const Progress &progress)
{
    QString out;
    out.reserve(64 + surveys.size() * 120);
    out += u"ID,ISI,Fecha Creación,Origen,Proyecto ID,Question 1,Question 2,Question 3,Open Answer 1,Open Answer 2"_s;
    qint64 done = 0;
    for (const Survey &s : surveys) {
        out += u"\r\n"_s;
        appendCell(out, s.id);
        out += u',' % QString::number(s.isi) % u',';
        appendCell(out, s.createdAt.toDayMonthYearTime());
        out += u',';
        appendCell(out, s.origin);
        out += u',';
        appendCell(out, s.projectId);
        out += u',' % QString::number(s.question1) % u',' % QString::number(s.question2) % u','
            % QString::number(s.question3) % u',';
        // An absent answer (possible only in a file written by another tool) is an empty cell.
        appendCell(out, s.openAnswer1.value_or(QString()));
        out += u',';
        appendCell(out, s.openAnswer2.value_or(QString()));
        // With 2500 surveys progress is called at 1000 and 2000, not at the end; below 1000 it is
        // not called at all.
        if (++done % kProgressEvery == 0 && progress && !progress(done)) {
            throw ReportCancelled();
        }
    }
    return out;
}

// One character above 0xFF switches the whole file to UTF-8 with a byte-order mark: "ñ" stays in
// Latin-1, "€" does not fit.
QByteArray savedFileBytes(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        }
    }
    return text.toLatin1();
}

// UTF-8 whatever the text holds, and without a byte-order mark.
QByteArray sharedFileBytes(const QString &text)
{
    return text.toUtf8();
}

QString proposedSaveName(const QString &projectName, qint64 msSinceEpoch)
{
    return safeFileName(projectName, u'_' + QString::number(msSinceEpoch) + u".csv"_s);
}

QString shareFileName(const QString &projectName)
{
    return safeFileName(projectName, u"_surveys.csv"_s);
}

} // namespace CsvExport
