// Draws the marker icons of the image windows into a language bundle's icon folder:
//   ninja -C build draw_marker_icons && QT_QPA_PLATFORM=offscreen build/app/desktop/draw_marker_icons lang/enu/resources/3
// Each icon is a 32 x 32 flag whose pole ends at the viewer's hot spot (23, 25), where a small ring
// marks the point itself. Ids and looks follow the marker tables of MarkerIcons.cpp; 235, a plain
// white flag, marks the lens creator's bottom line.
#include "app/widgets/BitmapViewerGeometry.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <string>

namespace {

constexpr QPoint kTip = BitmapViewerGeometry::kMarkerHotSpot;
constexpr int kSize = BitmapViewerGeometry::kMarkerSize;

bool DrawIcon(const std::string& folder, int id, QColor cloth, const QString& label, bool hatched)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The pole, from the tip up: light with a dark rim, so it shows on dark and light pictures.
    p.setPen(QPen(QColor(20, 20, 20), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(kTip.x() + 0.5, kTip.y() - 2), QPointF(kTip.x() + 0.5, 2));
    p.setPen(QPen(QColor(245, 245, 245), 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(kTip.x() + 0.5, kTip.y() - 2.5), QPointF(kTip.x() + 0.5, 2.5));
    // The cloth left of the pole.
    const QRectF rect(2.5, 2.5, kTip.x() - 3.0, 14);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(cloth);
    p.drawRect(rect);
    if (hatched) p.fillRect(rect.adjusted(1, 1, 0, 0), QBrush(QColor(255, 255, 255, 150), Qt::BDiagPattern));
    if (!label.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(label.size() > 1 ? 10 : 11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(cloth.lightness() > 140 ? Qt::black : Qt::white);
        p.drawText(rect, Qt::AlignCenter, label);
    }
    // The ring around the marked point.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QPointF(kTip.x() + 0.5, kTip.y() + 0.5), 2.5, 2.5);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(QPointF(kTip.x() + 0.5, kTip.y() + 0.5), 1.5, 1.5);
    p.end();
    const std::string path = folder + "/" + std::to_string(id);
    if (!image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_marker_icons FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    // Numbers 0 to 13: a colour and the number from 1 each; highlighted in four colours.
    const int small[14] = {223, 168, 240, 171, 230, 238, 217, 219, 173, 229, 166, 232, 225, 183};
    const QColor smallColours[14] = {{220, 40, 40},  {40, 170, 60},  {40, 90, 220},  {240, 200, 30},
                                     {200, 60, 200}, {30, 190, 200}, {240, 130, 20}, {130, 80, 40},
                                     {150, 220, 60}, {120, 60, 200}, {250, 150, 170}, {0, 120, 120},
                                     {90, 90, 90},   {240, 240, 240}};
    for (int m = 0; m < 14; ++m) ok = DrawIcon(folder, small[m], smallColours[m], QString::number(m + 1), false) && ok;
    const int lit[4] = {179, 178, 175, 177};
    const QColor litColours[4] = {{220, 40, 40}, {40, 170, 60}, {40, 90, 220}, {240, 200, 30}};
    for (int i = 0; i < 4; ++i) ok = DrawIcon(folder, lit[i], litColours[i], QString(), true) && ok;
    // Numbers 1000 to 1026: nine flags of a junction (numbered modulo 9) in three colours each.
    const int large[27] = {117, 200, 124, 118, 196, 128, 119, 197, 120, 126, 198, 121, 127, 199,
                           122, 125, 195, 123, 204, 202, 201, 209, 207, 205, 213, 211, 210};
    const QColor largeColours[3] = {{240, 200, 30}, {240, 120, 20}, {40, 190, 220}};
    for (int i = 0; i < 27; ++i) {
        const int flag = i / 3 + 1;
        ok = DrawIcon(folder, large[i], largeColours[i % 3], QString::number(flag), false) && ok;
    }
    ok = DrawIcon(folder, 193, QColor(160, 160, 160), QString(), true) && ok;
    ok = DrawIcon(folder, 165, QColor(255, 255, 255), QStringLiteral("?"), false) && ok;
    ok = DrawIcon(folder, 235, QColor(255, 255, 255), QString(), false) && ok;
    return ok ? 0 : 1;
}
