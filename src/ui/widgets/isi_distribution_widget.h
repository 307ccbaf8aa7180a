#pragma once

#include "core/isi_distribution.h"

#include <QWidget>

// The screen's copy of the ISI bar chart; the drawing itself is shared with the PDF report.
class IsiDistributionWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IsiDistributionWidget)

public:
    explicit IsiDistributionWidget(QWidget *parent = nullptr);

    void setDistribution(const IsiDistribution &distribution);
    const IsiDistribution &distribution() const { return m_distribution; }
    // Bars as shares of all surveys against a common full length (see IsiChartStyle); 0 keeps counts.
    void setFullScalePercent(qreal percent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Taller where it is narrow: the longest category names then take two lines.
    int heightAt(int width) const;

    IsiDistribution m_distribution;
    qreal m_fullScalePercent = 0;
};
