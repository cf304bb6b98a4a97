// Shows the bitmap viewer on a photograph with markers, fitted to the window and at 2x around the
// first marker, and while that marker is dragged, and saves a screenshot of the screen each time:
// bitmap_viewer_shot IMAGE FOLDER.
// Run under a display server (the tests use Xvfb). Exit status 0 when every screenshot is saved.
#include "app/widgets/BitmapResources.h"
#include "app/widgets/BitmapViewer.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "testing/Screenshots.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace Vantor;

namespace {

// Numbered pins whose tip is the hot spot: red for flags that can be dragged, yellow for the rest.
class CShotViewer final : public CBitmapViewer {
protected:
    QPixmap GetMarkerBitmap(int32_t number, bool kind2) const override
    {
        QPixmap icon(32, 32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPoint tip = BitmapViewerGeometry::kMarkerHotSpot;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(kind2 ? QColor(250, 220, 40) : QColor(230, 40, 40));
        painter.drawLine(tip, tip - QPoint(8, 10));
        painter.drawEllipse(QPoint(tip.x() - 11, tip.y() - 13), 9, 9);
        painter.setPen(Qt::white);
        painter.drawText(QRect(tip.x() - 20, tip.y() - 22, 18, 18), Qt::AlignCenter, QString::number(number));
        return icon;
    }
};

bool WaitForTiles(CBitmapViewer& viewer)
{
    return QTest::qWaitFor([&] { return viewer.GetPendingTiles().empty() && !viewer.IsPendingTimerActive(); },
                           20000);
}

// The part of the screen from the window's top left, as large as its frame.
bool Shoot(QWidget& window, const std::filesystem::path& file)
{
    return Testing::SaveScreen(file, QRect(window.geometry().topLeft(), window.frameGeometry().size()), 200);
}

} // namespace

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 2, "IMAGE FOLDER");
    if (!start.IsReady()) return 2;
    const QImage photo(QString::fromLocal8Bit(argv[1]));
    if (photo.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path& folder = start.Shots();

    auto manager = MakeCounted<CTileMemoryManager>(64);
    auto bitmap = BitmapFromImage(photo, manager);
    CError errors;
    if (!bitmap || !bitmap->BuildPyramid(nullptr, errors)) {
        std::fprintf(stderr, "cannot make the tiled bitmap\n");
        return 1;
    }

    CShotViewer viewer;
    viewer.setWindowTitle("Bitmap viewer");
    viewer.resize(900, 620);
    viewer.SetCentreWhenSmaller(true);
    viewer.SetBitmap(bitmap);
    // Flags along the path and at the trees; kind 2 is shown and cannot be dragged.
    const struct {
        int32_t kind, number;
        CDoublePoint position;
    } flags[] = {{3, 1, {1280, 1150}}, {3, 2, {1000, 500}}, {3, 3, {2100, 700}}, {2, 4, {400, 1300}}};
    std::vector<CFlagLocationRef> markers;
    std::vector<CDoublePoint> positions;
    for (const auto& f : flags) {
        auto flag = MakeCounted<CFlag>(CFlagID());
        flag->SetKind(f.kind);
        flag->SetMarkerCode(f.number);
        markers.push_back({MakeCounted<CFlagLocation>(flag.Get(), CSerialNumber(), f.position), flag});
        positions.push_back(f.position);
    }
    viewer.SetMarkers(std::move(markers), std::move(positions));
    if (!Testing::ShowWindow(viewer, {.activate = false})) return 1;
    viewer.ZoomToFit();

    bool ok = WaitForTiles(viewer) && Shoot(viewer, folder / "viewer-fitted.png");
    viewer.SetZoom(2.0, false);
    viewer.CenterOnMarker(0);
    ok = WaitForTiles(viewer) && Shoot(viewer, folder / "viewer-2x.png") && ok;

    // Marker 1 in the middle of a drag: moved down and to the right, its old place clean.
    const QPoint hotSpot = viewer.ImageToClient(viewer.GetMarkerRect(0).topLeft() + BitmapViewerGeometry::kMarkerHotSpot);
    QTest::mousePress(viewer.viewport(), Qt::LeftButton, Qt::NoModifier, hotSpot);
    QTest::mouseMove(viewer.viewport(), hotSpot + QPoint(60, 40));
    ok = viewer.GetDraggedMarker() == 0 && Shoot(viewer, folder / "viewer-drag.png") && ok;
    QTest::mouseRelease(viewer.viewport(), Qt::LeftButton, Qt::NoModifier, hotSpot + QPoint(60, 40));
    const CDoublePoint dropped = viewer.GetMarkerPositions()[0];
    std::printf("marker 1 dropped at %.1f, %.1f\n", dropped.x, dropped.y);
    return ok ? 0 : 1;
}
