// The frame's window limit with real image documents: opening one window more than the limit
// allows closes the oldest source window, document and child frame, and never the result window.
#include "ImageWindowTesting.h"

#include "app/widgets/BitmapResources.h"

#include <QMdiArea>

using namespace ImageWindowTesting;

namespace {

// The fixture's project and image template with the frame's own window list and the real factory.
class ImageWindowLimit : public CImageWindowFixture {
protected:
    void SetUp() override
    {
        CImageWindowFixture::SetUp();
        frame->SetImageWindows(frame.get());
        frame->SetImageWindowFactory(MakeImageWindowFactory(*imageTemplate));
    }
    void TearDown() override
    {
        frame->SetImageWindowFactory(nullptr);
        CImageWindowFixture::TearDown();
    }

    std::vector<Vantor::CSerialNumber> OpenSerials() const
    {
        std::vector<Vantor::CSerialNumber> serials;
        for (const IImageWindow* window : frame->GetImageDocs()) serials.push_back(window->GetImage()->GetSerialNumber());
        return serials;
    }
};

TEST_F(ImageWindowLimit, OneWindowMoreThanTheLimitClosesTheOldestSourceWindowAndKeepsTheResult)
{
    const int limit = frame->GetMaximumImageWindowCount();
    std::vector<Vantor::CImage*> images;
    for (int i = 0; i < limit; ++i) images.push_back(AddImage(48, 36));
    Vantor::CImage* preview = project->CreatePreviewImage();
    preview->SetBitmap(BitmapFromImage(Texture(80, 60)).Get());
    ASSERT_TRUE(frame->OpenResultWindow(preview, nullptr));
    for (int i = 0; i + 1 < limit; ++i) ASSERT_NE(frame->OpenImageWindowByIndex(i, 0, nullptr, nullptr), nullptr) << i;
    ASSERT_EQ(frame->GetImageDocCount(), limit);
    const int subWindows = int(frame->MdiArea()->subWindowList().size());

    IImageWindow* last = frame->OpenImageWindowByIndex(limit - 1, 0, nullptr, nullptr);
    ASSERT_NE(dynamic_cast<CImageDoc*>(last), nullptr);
    EXPECT_EQ(frame->GetImageDocCount(), limit);
    EXPECT_EQ(int(imageTemplate->GetDocuments().size()), limit);
    const std::vector<Vantor::CSerialNumber> open = OpenSerials();
    EXPECT_EQ(std::count(open.begin(), open.end(), Vantor::kPreviewImageSerial), 1) << "the result window stays";
    EXPECT_EQ(std::count(open.begin(), open.end(), images[0]->GetSerialNumber()), 0) << "the oldest source went";
    EXPECT_EQ(frame->FindImageDoc(images[size_t(limit - 1)]->GetSerialNumber()), last);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(int(frame->MdiArea()->subWindowList().size()), subWindows);
}

} // namespace
