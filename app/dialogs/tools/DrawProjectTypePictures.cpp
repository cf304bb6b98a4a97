// Draws the pictures of the new project's kinds (bitmaps 146 panorama, 160 lens calibration, 133
// mosaic, 145 the kind not offered, 132 batch cropping; 412 x 188 each) into lang/enu/resources/2:
// draw_project_type_pictures FOLDER. Run by hand when their look changes.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kWidth = 412;
constexpr int kHeight = 188;

const QColor kFrame(255, 255, 255, 200);
const QColor kFrameFill(255, 255, 255, 36);

// Covers the whole picture, so it has to be painted before anything else.
void Sky(QPainter& painter)
{
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(1, QColor(170, 205, 235));
    painter.fillRect(0, 0, kWidth, kHeight, sky);
}

// The ridge swings about top by at most 14 + 9 = 23 pixels: with 112 it stays between 89 and 135.
// A smaller top means higher hills.
void Hills(QPainter& painter, double top)
{
    QPainterPath ridge;
    ridge.moveTo(0, kHeight);
    // The width is a multiple of the step, 412 = 103 * 4, so the last point falls on the right
    // edge.
    for (int x = 0; x <= kWidth; x += 4)
        ridge.lineTo(x, top + 14 * std::sin(x / 37.0) + 9 * std::sin(x / 13.0 + 1));
    ridge.lineTo(kWidth, kHeight);
    ridge.closeSubpath();
    painter.fillPath(ridge, QColor(60, 110, 70));
}

// Leaves its pen and brush set in the painter, so callers choose their own again before drawing
// other shapes.
void Photo(QPainter& painter, const QRectF& frame)
{
    painter.setPen(QPen(kFrame, 2));
    painter.setBrush(kFrameFill);
    painter.drawRect(frame);
}

// One row of overlapping photographs across hills, the panorama's band below them.
void DrawPanorama(QPainter& painter)
{
    Sky(painter);
    Hills(painter, 112);
    // Steps of 62 with a width of 78 give an overlap of 16, and the last photograph ends at 402,
    // inside the picture. Every second one sits 8 lower.
    for (int i = 0; i < 6; ++i) Photo(painter, QRectF(14 + i * 62, 34 + (i % 2) * 8, 78, 104));
    painter.setPen(QPen(QColor(255, 230, 140), 3));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. From 200 over
    // 140 degrees gives the lower part of the ellipse.
    painter.drawArc(QRectF(40, 150, 332, 30), 200 * 16, 140 * 16);
}

// A grid bent by a lens, and three photographs of it in a row.
void DrawLensWizard(QPainter& painter)
{
    painter.fillRect(0, 0, kWidth, kHeight, QColor(48, 56, 72));
    const QRectF grid(20, 20, 200, 148);
    painter.setPen(QPen(QColor(230, 236, 245), 1.5));
    painter.setBrush(Qt::NoBrush);
    auto bend = [&](double u, double v) { // barrel distortion of the unit square
        const double x = 2 * u - 1, y = 2 * v - 1;
        // Points are drawn towards the centre, more so the farther out they lie. The factor is 1
        // in the middle, 0.88 halfway along an edge and 0.76 in a corner, so the corner (0, 0)
        // lands near (44, 38) instead of (20, 20).
        const double k = 1 - 0.12 * (x * x + y * y);
        return QPointF(grid.center().x() + x * k * grid.width() / 2, grid.center().y() + y * k * grid.height() / 2);
    };
    // Nine lines each way, each made of 40 short pieces so that it can curve. Swapping s and t
    // turns a line across into a line down.
    for (int line = 0; line <= 8; ++line) {
        QPainterPath across, down;
        for (int step = 0; step <= 40; ++step) {
            const double t = step / 40.0, s = line / 8.0;
            step == 0 ? across.moveTo(bend(t, s)) : across.lineTo(bend(t, s));
            step == 0 ? down.moveTo(bend(s, t)) : down.lineTo(bend(s, t));
        }
        painter.drawPath(across);
        painter.drawPath(down);
    }
    // The last one ends at 238 + 92 + 64 = 394, inside the picture.
    for (int i = 0; i < 3; ++i) Photo(painter, QRectF(238 + i * 46, 62, 64, 64));
}

// Photographs of a flat map laid side by side in rows.
void DrawMosaic(QPainter& painter)
{
    painter.fillRect(0, 0, kWidth, kHeight, QColor(232, 220, 190));
    painter.setPen(QPen(QColor(150, 180, 210), 6));
    painter.drawLine(0, 140, kWidth, 60);
    painter.setPen(QPen(QColor(190, 160, 120), 2));
    for (int x = 30; x < kWidth; x += 55) painter.drawLine(x, 0, x + 40, kHeight);
    painter.setPen(QPen(QColor(80, 80, 80), 2));
    painter.setBrush(QColor(255, 255, 255, 40));
    // Neighbours overlap by 20 pixels across and 6 down; the last column ends at 404 and the lower
    // row at 174.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            painter.drawRect(QRectF(24 + column * 90, 20 + row * 74, 110, 80));
}

// Neutral: this kind is never offered.
void DrawNotOffered(QPainter& painter)
{
    painter.fillRect(0, 0, kWidth, kHeight, QColor(200, 200, 200));
}

// A stack of photographs, each cropped the same way.
void DrawBatchCropping(QPainter& painter)
{
    Sky(painter);
    Hills(painter, 120);
    // A thin dark veil over the scenery, laid before the photographs so that they stand out from
    // it.
    painter.fillRect(0, 0, kWidth, kHeight, QColor(0, 0, 0, 60));
    // Runs from the back to the front, so that the photograph at (90, 20) is painted last and lies
    // on top.
    for (int i = 2; i >= 0; --i) {
        const QRectF photo(90 + i * 28, 20 + i * 14, 190, 126);
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        painter.setBrush(QColor(250, 250, 245));
        painter.drawRect(photo);
        painter.fillRect(photo.adjusted(8, 8, -8, -8), QColor(110, 150, 200));
    }
    // Must match the rectangle the loop gives for i = 0, or the crop frame would miss the front
    // photograph.
    const QRectF last(90, 20, 190, 126);
    painter.setPen(QPen(QColor(255, 220, 60), 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // Leaves a crop of 130 by 86 in the middle of the photograph.
    painter.drawRect(last.adjusted(30, 20, -30, -20));
}

bool Draw(const QString& file, const std::function<void(QPainter&)>& paint)
{
    // The pixels start undefined, so each paint function has to fill the whole picture itself, as
    // all five do.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
    }
    const bool saved = image.save(file, "PNG");
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_project_type_pictures FOLDER\n");
        return 2;
    }
    // The slash is added here, so the folder may be given without one.
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    bool saved = Draw(folder + "146", DrawPanorama);
    // Draw comes first in the condition, so a failed picture doesn't keep the later ones from
    // being drawn.
    saved = Draw(folder + "160", DrawLensWizard) && saved;
    saved = Draw(folder + "133", DrawMosaic) && saved;
    saved = Draw(folder + "145", DrawNotOffered) && saved;
    saved = Draw(folder + "132", DrawBatchCropping) && saved;
    return saved ? 0 : 1;
}
