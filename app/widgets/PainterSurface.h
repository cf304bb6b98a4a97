// CPainterSurface: the drawing surface of the engine's tile drawing (DrawingSurface.h) on a
// QPainter. The clip box is the painter's clip in its logical coordinates (the whole device when
// it has none); rows are drawn unsmoothed and always opaque.
#pragma once

#include "engine/imagestore/DrawingSurface.h"

#include <QImage>
#include <QPainter>

class CPainterSurface final : public Vantor::IDrawingSurface {
public:
    explicit CPainterSurface(QPainter& painter) : m_painter(painter) {}

    Vantor::CIntRect GetClipBox() const override;
    void DrawRows(const Vantor::SSurfaceRows& rows, const Vantor::CIntRect& source,
                  const Vantor::CIntRect& destination) override;

private:
    QPainter& m_painter;
    QImage m_opaque; // rows whose fourth bytes are made opaque, reused from piece to piece
};
