// An image window fixture: a shown main frame with a project of textured images (PNG files in a
// temporary folder), flags in them, the image template and the frame's window list as a double.
#pragma once

#include "FrameTesting.h"

#include "app/desktop/ImageChildFrame.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageDocTemplate.h"
#include "app/desktop/ImageView.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/FlagSet.h"
#include "testing/TempFolder.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>

namespace ImageWindowTesting {

using FrameTesting::CFrameFixture;
using Vantor::CDoublePoint;
using Vantor::CSmartPtr;

// The frame's list of image windows: the open ones by serial.
class CImageWindowList : public FrameTesting::CFakeImageWindows {
public:
    IImageWindow* FindImageWindow(Vantor::CSerialNumber serial) override
    {
        const auto found = open.find(serial);
        return found == open.end() ? nullptr : found->second;
    }
    void RemoveImageWindow(IImageWindow* window) override
    {
        ++removed;
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it->second == window) {
                open.erase(it);
                return;
            }
    }
    void SetCurrentFlagKey(const Vantor::CFlagID& key) override { currentKey = key; }
    const Vantor::CFlagID& GetCurrentFlagKey() const override { return currentKey; }

    std::map<Vantor::CSerialNumber, IImageWindow*> open;
    int removed = 0;
    Vantor::CFlagID currentKey;
};

// A smooth, non-repeating texture that a correlation search can lock onto: hashed noise blurred
// over 5 x 5 pixels.
inline QImage Texture(int width, int height)
{
    const auto noise = [](int x, int y) {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return int((h ^ (h >> 16)) & 0xFF);
    };
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) sum += noise(x + dx, y + dy);
            const int g = std::clamp((sum / 25 - 128) * 3 + 128, 0, 255);
            image.setPixel(x, y, qRgb(g, std::clamp(g + 30, 0, 255), std::clamp(255 - g, 0, 255)));
        }
    return image;
}

class CImageWindowFixture : public CFrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        frame->SetImageWindows(&windows);
        frame->resize(1100, 800);
        frame->show();
        project = Vantor::MakeCounted<FrameTesting::CScriptedProject>(projectType);
        OpenProject(project.Get(), false);
        imageTemplate = std::make_unique<CImageDocTemplate>([this] { return frame.get(); },
                                                           Vantor::CApplication::GetInstance());
    }
    void TearDown() override
    {
        for (CDocument* document : imageTemplate->GetDocuments()) static_cast<CImageDoc*>(document)->DestroyWindow();
        imageTemplate.reset();
    }

    // An image of the project from a new PNG file.
    Vantor::CImage* AddImage(int width = 320, int height = 240, const char* name = nullptr)
    {
        const std::string file = name ? name : "image" + std::to_string(project->GetImageCount() + 1) + ".png";
        const std::filesystem::path path = folder / file;
        EXPECT_TRUE(Texture(width, height).save(QString::fromStdString(path.string()), "PNG"));
        auto image = Vantor::MakeCounted<Vantor::CImage>(project.Get());
        image->SetImageNumber(Vantor::CImageNumber(0, uint32_t(project->GetImageCount())));
        image->SetFileName(path.string());
        EXPECT_TRUE(project->InsertImage(image.Get()));
        return image.Get();
    }
    // A flag's location in the image (y from the bottom), shown.
    Vantor::CFlagLocation* AddFlag(Vantor::CImage& image, uint32_t number, CDoublePoint point, int32_t code = 0)
    {
        Vantor::CFlag* flag = project->GetFlags().GetOrAddFlag(Vantor::CFlagID(Vantor::CImageNumber(0, 0), number));
        flag->SetMarkerCode(code);
        Vantor::CFlagLocation* location = flag->AddLocation(image.GetSerialNumber(), point);
        location->SetState(Vantor::kFlagLocationShown);
        return location;
    }
    // A shown window of the image, listed as open.
    CImageDoc* OpenWindow(Vantor::CImage* image, bool resultTitle = false)
    {
        IImageWindow* window = MakeImageWindowFactory(*imageTemplate)();
        auto* document = dynamic_cast<CImageDoc*>(window);
        if (!document) return nullptr;
        document->SetImage(image, resultTitle, false);
        Vantor::CProgressNotifier notifier(nullptr, nullptr, "");
        Vantor::CError errors;
        const QRect place(0, 0, 700, 500);
        if (!document->ShowInWindow(notifier, errors, &place)) return nullptr;
        windows.open[image->GetSerialNumber()] = document;
        return document;
    }

    uint32_t projectType = Vantor::PT_PANORAMA_STITCHING_1_ROW;
    CImageWindowList windows;
    Testing::CTempFolder folder;
    CSmartPtr<FrameTesting::CScriptedProject> project;
    std::unique_ptr<CImageDocTemplate> imageTemplate;
};

} // namespace ImageWindowTesting
