// Draws the tool button pictures of the lens creator and the distortion dialog into a language
// bundle's bitmap folder:
//   ninja -C build draw_distortion_pictures &&
//   QT_QPA_PLATFORM=offscreen build/app/dialogs/draw_distortion_pictures lang/enu/resources
// Pictures are 20 x 20, dark strokes on a transparent ground. The finder's marker icons are drawn
// by draw_marker_icons.
#include "app/dialogs/ImageNavigation.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int kSide = 20;
const QColor kInk(40, 40, 40);

bool Save(const QImage& image, const std::string& path)
{
    if (image.save(QString::fromStdString(path), "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

// Prepares a clear image and the common pen, lets the callback paint, and saves the result under
// the bitmap's number in the folder's subfolder 2.
bool Draw(const std::string& folder, int32_t id, const std::function<void(QPainter&)>& paint)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    // A new image has undefined pixels, so the clear ground must be laid before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    paint(p);
    // The painter must let go of the image before it is saved.
    p.end();
    // Saving doesn't create folders, so the subfolder 2 must already exist.
    return Save(image, folder + "/2/" + std::to_string(id));
}

// A filled arrow head pointing along the angle (degrees, 0 right, 90 up).
void Arrow(QPainter& p, double angle)
{
    p.save();
    // Moves the origin to the middle, so the arrow turns about the picture's centre.
    p.translate(kSide / 2.0, kSide / 2.0);
    // Qt turns clockwise for positive angles, hence the minus. With 90 the tip at (6, 0) goes to
    // (0, -6), which is the pixel position (10, 4), at the top.
    p.rotate(-angle);
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(6, 0), QPointF(-4, -6), QPointF(-4, 6)}));
    p.restore();
}

// The level bar is drawn for any sign, and "+" adds the upright one, so everything else reads as a
// minus.
void Lens(QPainter& p, const QString& sign)
{
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
    // The circle's edge lies near 11.9 on the diagonal, so the thicker handle starts just outside
    // it.
    p.drawLine(QPointF(12.5, 12.5), QPointF(17.5, 17.5));
    // Back to the thin pen for the sign inside the circle.
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    if (sign == "+") p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_distortion_pictures RESOURCE-FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    using namespace DistortionBitmap;
    bool ok = true;
    // Draw stands before "&& ok" so that every picture is tried even after one has failed, while a
    // failure still sticks in ok.
    ok = Draw(folder, kUp, [](QPainter& p) { Arrow(p, 90); }) && ok;
    ok = Draw(folder, kDown, [](QPainter& p) { Arrow(p, -90); }) && ok;
    ok = Draw(folder, kLeft, [](QPainter& p) { Arrow(p, 180); }) && ok;
    ok = Draw(folder, kRight, [](QPainter& p) { Arrow(p, 0); }) && ok;
    // A bar with a triangle pointing left at it.
    ok = Draw(folder, kFirst, [](QPainter& p) {
        p.drawLine(QPointF(5, 4), QPointF(5, 16));
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(15, 4), QPointF(15, 16)}));
    }) && ok;
    ok = Draw(folder, kZoomIn, [](QPainter& p) { Lens(p, "+"); }) && ok;
    ok = Draw(folder, kZoomOut, [](QPainter& p) { Lens(p, "-"); }) && ok;
    // A frame between two lines that stand apart from its upper and lower edges.
    ok = Draw(folder, kZoomToFit, [](QPainter& p) {
        p.drawRect(QRectF(3.5, 5.5, 13, 9));
        p.drawLine(QPointF(3.5, 2.5), QPointF(16.5, 2.5));
        p.drawLine(QPointF(3.5, 17.5), QPointF(16.5, 17.5));
    }) && ok;
    ok = Draw(folder, kNextMarker, [](QPainter& p) {
        p.drawEllipse(QPointF(6, 10), 2.5, 2.5);
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({QPointF(17, 10), QPointF(11, 5), QPointF(11, 15)}));
    }) && ok;
    // The mirror image of the picture before: every x becomes 20 - x, so the tip moves from 17 to
    // 3.
    ok = Draw(folder, kPreviousMarker, [](QPainter& p) {
        p.drawEllipse(QPointF(14, 10), 2.5, 2.5);
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(9, 5), QPointF(9, 15)}));
    }) && ok;
    // One picture that couldn't be written is enough for exit code 1.
    return ok ? 0 : 1;
}
