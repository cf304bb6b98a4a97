// Batch cropping image windows: the crop frame and the crop size against what a run of the same
// photograph and corner flags saves, and the one crop-size pane of the active window.
#include "ImageWindowTesting.h"

#include "app/desktop/ZebStatusBar.h"
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Messages.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace {

using namespace ImageWindowTesting;
using Vantor::CDoublePoint;

std::string CropSizeText(int width, int height)
{
    std::string text;
    Vantor::FormatMessageText(text, kMessageCropSize, width, height);
    return text;
}

// Corner flags 0 to 3 of an image, y from the bottom.
using Corners = std::array<CDoublePoint, 4>;

class BatchCropFrame : public CImageWindowFixture {
protected:
    BatchCropFrame() { projectType = Vantor::PT_BATCH_CROPPING; }

    // The image's corner flags (keyed by its own number) at the places.
    static void SetCorners(Vantor::CProject& owner, Vantor::CImage& image, const Corners& corners)
    {
        for (uint32_t n = 0; n < 4; ++n) {
            Vantor::CFlag* flag = owner.GetFlags().GetOrAddFlag(Vantor::CFlagID(image.GetImageNumber(), n));
            if (Vantor::CFlagLocation* location = flag->FindLocation(image.GetSerialNumber()))
                location->SetPosition(corners[n], Vantor::kFlagLocationShown);
            else
                flag->AddLocation(image.GetSerialNumber(), corners[n])->SetState(Vantor::kFlagLocationShown);
        }
    }

    // What a run of a batch cropping project of the photograph with these corners saves.
    static Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> SavedCrop(const Vantor::CImage& photograph,
                                                                       const Corners& corners)
    {
        auto cropping = Vantor::MakeCounted<Vantor::CProjectBatchCropping>();
        Vantor::CImageListEntry entry(photograph.GetFilePath(),
                                      Vantor::CImageNumber(Vantor::EImageNumberKind::Number, 0, 0),
                                      Vantor::kNoImageSerial);
        Vantor::CBitmapFileInformation information;
        EXPECT_TRUE(Vantor::BitmapIO::TryGetFileInformation(photograph.GetFilePath(), information));
        entry.originalWidth = information.width;
        entry.originalHeight = information.height;
        Vantor::CError report;
        EXPECT_TRUE(cropping->SetImages({entry}, report)) << report.GetErrorText();
        SetCorners(*cropping, *cropping->GetImage(0), corners);
        cropping->RunExecution(report, nullptr, Vantor::kRunFull);
        EXPECT_FALSE(report.HasErrors()) << report.GetErrorText();
        const std::filesystem::path source(photograph.GetFilePath());
        const std::filesystem::path saved = source.parent_path() / (source.stem().string() + " cropped.png");
        Vantor::CError errors;
        auto bitmap = Vantor::BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, saved.string(), nullptr);
        std::filesystem::remove(saved);
        return bitmap;
    }

    // The texts of the status bar's text panes.
    std::vector<std::string> TextPanes() const
    {
        std::vector<std::string> texts;
        CZebStatusBar* bar = frame->StatusBar();
        for (int pane = 1; pane <= CZebStatusBar::kPaneCount; ++pane)
            if (bar->GetPaneKind(pane) == CZebStatusBar::kTextPane)
                texts.push_back(bar->GetPaneLabel(pane) ? bar->GetPaneLabel(pane)->text().toStdString() : "");
        return texts;
    }
};

// The frame's corners in image pixels (rows from the bottom, as the flags), from its sides at the
// view's zoom.
std::vector<CDoublePoint> FrameCorners(const CImageView& view, double imageHeight)
{
    std::vector<CDoublePoint> corners;
    for (const QLineF& side : view.GetCropFrameLines())
        corners.push_back({side.p1().x() / view.GetZoom(), imageHeight - side.p1().y() / view.GetZoom()});
    return corners;
}

TEST_F(BatchCropFrame, TheFrameAndTheSizeAreThoseOfTheCropARunSaves)
{
    const int width = 512, height = 384;
    Vantor::CImage* image = AddImage(width, height);
    const Vantor::CIntPoint size{width, height};
    struct SCase {
        const char* name;
        Corners corners;
        bool upright; // an axis-aligned crop of whole pixels: the saved picture is the photograph's pixels
    } cases[] = {
        {"default places",
         {Vantor::GetDefaultCornerFlagPoint(0, size), Vantor::GetDefaultCornerFlagPoint(1, size),
          Vantor::GetDefaultCornerFlagPoint(2, size), Vantor::GetDefaultCornerFlagPoint(3, size)},
         true},
        // Flag 3 left of flag 1: the bottom edge ends at its foot, the height is its distance.
        {"top right inside", {CDoublePoint{50, 300}, {400, 300}, {50, 100}, {250, 100}}, true},
        {"sides rounded up", {CDoublePoint{10, 300}, {199.5, 300}, {10, 100}, {199.5, 100.5}}, true},
        {"tilted", {CDoublePoint{100, 300}, {300, 330}, {90, 120}, {320, 120}}, false},
    };
    CImageDoc* document = nullptr;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetCorners(*project, *image, c.corners);
        if (!document) document = OpenWindow(image);
        ASSERT_NE(document, nullptr);
        CImageView* view = document->GetFirstView();
        view->RebuildMarkers();

        const auto saved = SavedCrop(*image, c.corners);
        ASSERT_TRUE(saved);
        EXPECT_EQ(view->GetCropWidth(), saved->GetWidth());
        EXPECT_EQ(view->GetCropHeight(), saved->GetHeight());
        EXPECT_EQ(TextPanes(), std::vector<std::string>{CropSizeText(saved->GetWidth(), saved->GetHeight())});

        // A rectangle of the saved picture's size, lying inside the photograph.
        const std::vector<CDoublePoint> corners = FrameCorners(*view, height);
        ASSERT_EQ(corners.size(), 4u);
        for (const CDoublePoint& corner : corners) {
            EXPECT_GE(corner.x, -1e-6);
            EXPECT_LE(corner.x, width + 1e-6);
            EXPECT_GE(corner.y, -1e-6);
            EXPECT_LE(corner.y, height + 1e-6);
        }
        const std::vector<QLineF> sides = view->GetCropFrameLines();
        const double zoom = view->GetZoom();
        EXPECT_NEAR(sides[0].length() / zoom, saved->GetWidth(), 1e-6);  // bottom
        EXPECT_NEAR(sides[1].length() / zoom, saved->GetHeight(), 1e-6); // right
        EXPECT_NEAR(sides[2].length() / zoom, saved->GetWidth(), 1e-6);  // top
        EXPECT_NEAR(sides[3].length() / zoom, saved->GetHeight(), 1e-6); // left
        EXPECT_NEAR(QLineF(sides[0].p1(), sides[2].p1()).length(), QLineF(sides[1].p1(), sides[3].p1()).length(), 1e-6)
            << "the diagonals of a rectangle are equal";
        if (!c.upright) continue;

        // The saved picture holds the photograph's pixels within the frame.
        double left = width, bottom = height;
        for (const CDoublePoint& corner : corners) {
            left = std::min(left, corner.x);
            bottom = std::min(bottom, corner.y);
        }
        Vantor::CError errors;
        auto photograph = Vantor::BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, image->GetFilePath(), nullptr);
        ASSERT_TRUE(photograph);
        ASSERT_EQ(photograph->GetPixelKind(), saved->GetPixelKind());
        const size_t bytes = Vantor::GetBytesPerPixel(saved->GetPixelKind());
        auto from = photograph->CreateView(0, 0, 0);
        auto to = saved->CreateView(0, 0, 0);
        int wrong = 0;
        for (int32_t y = 0; y < saved->GetHeight(); ++y)
            for (int32_t x = 0; x < saved->GetWidth(); ++x)
                if (std::memcmp(to->GetPixelAddress({x, y}),
                                from->GetPixelAddress({int32_t(left + 0.5) + x, int32_t(bottom + 0.5) + y}), bytes))
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(BatchCropFrame, TheFrameInvertsWhatLiesUnderIt)
{
    Vantor::CImage* image = AddImage(320, 240);
    SetCorners(*project, *image, {CDoublePoint{20, 200}, {220, 200}, {20, 100}, {220, 100}});
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    CImageView* view = document->GetFirstView();
    view->SetZoom(1.0, true);
    view->ScrollToPosition({0, 0});
    // Halfway along the side of flags 0 and 1 (y 200 from the bottom: row 40 from the top).
    const QPoint onLine = view->ImageToClient(QPoint(120, 40));
    view->SetPaintFlags(CBitmapViewer::kDrawOutside | CBitmapViewer::kDrawMarkers | CBitmapViewer::kDrawOverlay);
    const QRgb framed = view->viewport()->grab().toImage().pixel(onLine);
    view->SetPaintFlags(CBitmapViewer::kDrawOutside | CBitmapViewer::kDrawMarkers);
    const QRgb plain = view->viewport()->grab().toImage().pixel(onLine);
    EXPECT_EQ(qRed(framed), 255 - qRed(plain));
    EXPECT_EQ(qGreen(framed), 255 - qGreen(plain));
    EXPECT_EQ(qBlue(framed), 255 - qBlue(plain));
}

TEST_F(BatchCropFrame, OnlyTheActiveWindowShowsItsCropSize)
{
    Vantor::CImage* large = AddImage(512, 384);
    Vantor::CImage* small = AddImage(320, 240);
    SetCorners(*project, *large, {CDoublePoint{64, 336}, {448, 336}, {64, 48}, {448, 48}});  // 384 x 288
    SetCorners(*project, *small, {CDoublePoint{40, 210}, {280, 210}, {40, 30}, {280, 30}}); // 240 x 180
    CImageDoc* first = OpenWindow(large);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TextPanes(), std::vector<std::string>{CropSizeText(384, 288)});
    CImageDoc* second = OpenWindow(small);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TextPanes(), std::vector<std::string>{CropSizeText(240, 180)});

    // The flags of both windows drawn again (as after a copy of the first image's flags).
    first->RebuildMarkers();
    second->RebuildMarkers();
    EXPECT_EQ(TextPanes(), std::vector<std::string>{CropSizeText(240, 180)});

    // Clicking into the first window: its size, still one pane.
    frame->MdiArea()->setActiveSubWindow(first->GetFrameWindow());
    EXPECT_EQ(TextPanes(), std::vector<std::string>{CropSizeText(384, 288)});
    EXPECT_EQ(first->GetFirstView()->GetCropWidth(), 384);
    EXPECT_EQ(second->GetFirstView()->GetCropWidth(), 240);
}

} // namespace
