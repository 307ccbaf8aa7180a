/*
 * Shows the ISI distribution on screen and fits the widget's height to its width. The setters
 * store their data and ask for a repaint, and paintEvent() hands it to the shared drawing code.
 * The height depends on how many lines the labels need at a given width, so heightAt() measures
 * with the same chartStyle() font that the painting uses.
 */
#include "ui/widgets/isi_distribution_widget.h"

#include "core/survey_isi_text.h"
#include "services/isi_distribution_chart.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QResizeEvent>


using namespace Qt::StringLiterals;

namespace {

IsiChartStyle chartStyle()
{
    return IsiChartStyle {Theme::font(12), Theme::darkGrey, Theme::primary, Theme::error};
}

} // namespace

IsiDistributionWidget::IsiDistributionWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"isiDistributionChart"_s);
    setAccessibleName(u"Distribución de ISI"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IsiDistributionWidget::setDistribution(const IsiDistribution &distribution)
{
    m_distribution = distribution;
    // Readers get the numbers the bars show.
    QStringList lines;
    for (int isi = 1; isi <= 6; ++isi) {
        lines << getISIText(isi) + u": "_s + QString::number(distribution.count(isi));
    }
    setAccessibleDescription(lines.join(u"; "_s));
    update();
}

void IsiDistributionWidget::setFullScalePercent(qreal percent)
{
    m_fullScalePercent = percent;
    update();
}

QSize IsiDistributionWidget::sizeHint() const
{
    // Until the widget has been given a size, width() is only a default, so 480 is used instead.
    return {480, heightAt(width() > 0 && testAttribute(Qt::WA_Resized) ? width() : 480)};
}

int IsiDistributionWidget::heightAt(int width) const
{
    // Tighter rows than the report's: the list below needs the room.
    const QFont font = chartStyle().font;
    const int lines = isiChartLabelLines(QFontMetricsF(font), width);
    // Six rows, each its text lines plus 6 pixels: with a font 15 high, one line gives 6 * 21 =
    // 126 and two give 6 * 36 = 216.
    return 6 * (lines * QFontMetrics(font).height() + 6);
}

void IsiDistributionWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Makes the layout ask sizeHint() again for the new width; once the height matches, no further
    // request is made and the round ends.
    if (heightAt(event->size().width()) != event->size().height()) {
        updateGeometry();
    }
}

QSize IsiDistributionWidget::minimumSizeHint() const
{
    return {200, heightAt(480)};
}

void IsiDistributionWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    IsiChartStyle style = chartStyle();
    style.fullScalePercent = m_fullScalePercent;
    paintIsiDistribution(painter, QRectF(rect()), m_distribution, style);
}
