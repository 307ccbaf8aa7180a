#pragma once

#include "core/breakdown.h"
#include "core/isi_distribution.h"
#include "core/open_answers.h"
#include "core/project.h"
#include "core/project_results.h"
#include "core/survey.h"
#include "services/isi_distribution_chart.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPagedPaintDevice;

// The PDF report of one project: laid out once into pages of positioned text, rules and pictures, then drawn
// onto a printer, or written as a PDF that looks the same. Text is set in the bundled Noto Sans (registered by
// the caller) and embedded, so any character the fonts hold prints.
namespace PdfExport {

// A4 portrait in points, with 2 cm margins.
inline constexpr qreal kPageWidth = 595.28;
inline constexpr qreal kPageHeight = 841.89;
inline constexpr qreal kMargin = 56.69;

// Called now and then with the surveys laid out or the pages drawn; false stops the work (ReportCancelled).
using Progress = std::function<bool(qint64 done)>;

enum class FontRole : quint8 { Regular12, Bold12, Regular16, Bold16, Regular24, Bold40, Link12, Regular9, Bold9 };

struct PlacedText
{
    QPointF baseline; // points from the page's top-left corner
    FontRole font = FontRole::Regular12;
    QRgb colour = 0xFF000000;
    QString text;
    QString link; // when set, the text is a link annotation to this address
};

// A chart of its own distribution, for reports that show several side by side.
struct PlacedChart
{
    QRectF rect;
    IsiDistribution distribution;
    qreal fullScalePercent = 0; // see IsiChartStyle
};

struct ReportPage
{
    QList<PlacedText> texts;
    QList<qreal> rules; // vertical positions of full-width horizontal rules
    QList<QRectF> logos;
    std::optional<QRectF> chart;
    QList<PlacedChart> charts;
    // A breakdown's bars: where, and which of the layout's breakdowns.
    QList<QPair<QRectF, int>> breakdownCharts;
    // Empty squares to tick by hand (a printed questionnaire's answers).
    QList<QRectF> boxes;
};

struct ReportLayout
{
    // The paper in points: A4 unless a layout asks for another (US Letter: 612 x 792).
    QSizeF pageSize {kPageWidth, kPageHeight};
    QString title;
    QImage logo;
    IsiDistribution distribution;
    QList<Breakdown> breakdowns;
    QList<ReportPage> pages;
};

// Lays out the whole report (heading, the distribution chart, one block per survey in the given order, the
// closing row). Rows wrap within the page width; a row taller than a page breaks between its lines.
// With breakdowns, a section for each after the chart: its table, its bars and its tests. With a filter's summary,
// a line under the title says which surveys the report covers. With the open answers' categories, a section of
// their tables (by group too, when computed for the breakdowns).
ReportLayout layoutReport(const Project &project, const QList<Survey> &surveys, const QImage &logo,
                          const Progress &progress = {}, const QList<Breakdown> &breakdowns = {},
                          const QString &filterSummary = {},
                          const OpenAnswers::ProjectResults *openAnswers = nullptr);
// The same from the results computed once for every report of these surveys.
ReportLayout layoutReport(const ProjectResults &results, const QList<Survey> &surveys, const QImage &logo,
                          const Progress &progress = {}, const OpenAnswers::ProjectResults *openAnswers = nullptr);

// Draws the laid-out pages onto a PDF writer or a printer whose painter starts at the paper's corner; on
// paper smaller than A4 the pages are scaled down to fit. Progress counts pages.
void paintReport(QPagedPaintDevice &device, const ReportLayout &layout, const Progress &progress = {});

// The report as PDF bytes: the pages paintReport draws, written directly (PdfWriter), which for a report of
// thousands of pages is several times faster than drawing them onto the toolkit's PDF writer; through that
// writer when a page holds something the direct one does not draw as it would (a face it cannot embed, say).
// Progress counts pages.
QByteArray writePdf(const ReportLayout &layout, const Progress &progress = {});

// The font the painter sets for a role, for layouts made outside this file.
QFont reportFont(FontRole role);
// The distribution chart's font and colours, for the same chart drawn elsewhere (the Word report's picture).
IsiChartStyle chartStyle();

// Texts of the report.
QString isgText(double isg);
QString proposedSaveName(const Project &project); // name_id.pdf
QString shareFileName(const QString &projectName); // name_surveys.pdf

} // namespace PdfExport

Q_DECLARE_TYPEINFO(PdfExport::PlacedText, Q_RELOCATABLE_TYPE);
