#include "app/widgets/PainterSurface.h"

#include <QPaintDevice>
#include <QPixmap>
#include <QWidget>

#include <cstring>

using namespace Vantor;

namespace {

// Qt copies the fourth byte of 32-bit RGB pixels into targets that keep alpha; only those need an
// opaque copy of the rows. A widget paints into an opaque backing store unless it is translucent.
bool TargetKeepsAlpha(const QPaintDevice* device)
{
    switch (device->devType()) {
    case QInternal::Image:
        return static_cast<const QImage*>(device)->hasAlphaChannel();
    case QInternal::Pixmap:
        return static_cast<const QPixmap*>(device)->hasAlphaChannel();
    case QInternal::Widget:
        return static_cast<const QWidget*>(device)->testAttribute(Qt::WA_TranslucentBackground);
    default:
        return true;
    }
}

} // namespace

CIntRect CPainterSurface::GetClipBox() const
{
    QRectF box;
    if (m_painter.hasClipping()) {
        box = m_painter.clipBoundingRect();
    } else {
        const QPaintDevice* device = m_painter.device();
        box = m_painter.worldTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    }
    const QRect r = box.toAlignedRect();
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void CPainterSurface::DrawRows(const SSurfaceRows& rows, const CIntRect& source, const CIntRect& destination)
{
    if (source.IsEmpty() || destination.IsEmpty() || !rows.bits) return;
    const bool grey = rows.format == ESurfaceRowFormat::Grey8;
    QImage image(rows.bits, rows.width, rows.height, qsizetype(rows.rowBytes),
                 grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    QRect from(source.left, source.top, source.Width(), source.Height());
    if (!grey && TargetKeepsAlpha(m_painter.device())) {
        // The piece alone, each pixel's fourth byte set.
        if (m_opaque.width() < from.width() || m_opaque.height() < from.height())
            m_opaque = QImage(from.size().expandedTo(m_opaque.size()), QImage::Format_RGB32);
        for (int y = 0; y < from.height(); ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(image.constScanLine(from.top() + y)) + from.left();
            auto* out = reinterpret_cast<uint32_t*>(m_opaque.scanLine(y));
            for (int x = 0; x < from.width(); ++x) out[x] = in[x] | 0xFF000000u;
        }
        image = m_opaque;
        from.moveTo(0, 0);
    }
    // The first row in memory goes along the destination's bottom edge.
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter.translate(0, destination.top + destination.bottom);
    m_painter.scale(1, -1);
    m_painter.drawImage(QRect(destination.left, destination.top, destination.Width(), destination.Height()), image,
                        from);
    m_painter.restore();
}
