#pragma once

#include <QPaintDevice>

#include <memory>

class PdfWriter;
class PdfPaintEngine;

// The page a PdfWriter is making, as a device a QPainter draws on, in the page's coordinates: paths and
// rectangles, pictures, clips and text. It draws with solid pens and brushes; what it cannot draw as the
// toolkit's own PDF writer would (a gradient or pattern, a dashed line, a face it cannot embed) it leaves out
// and reports through failed(), and the caller then makes the document another way.
class PdfPaintDevice final : public QPaintDevice
{
public:
    explicit PdfPaintDevice(PdfWriter &writer);
    ~PdfPaintDevice() override;

    QPaintEngine *paintEngine() const override;
    bool failed() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    PdfWriter &m_writer;
    std::unique_ptr<PdfPaintEngine> m_engine;
};
