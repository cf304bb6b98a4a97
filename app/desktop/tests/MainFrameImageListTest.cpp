/*
 * Drives the main frame's work on a project's image list: reordering, turning, adding and removing
 * images, copying crop flags and starting a crop of the result. A fixture supplies test windows
 * and scripted dialogs, so a test opens a project, calls a frame method or sends a command number
 * to the router, then reads the outcome. The outcome shows in four places: the project's images
 * and flags, the document's modified flag and hints, the windows' counters, and the messages and
 * dialogs gathered in ui.records. Answers for questions have to be queued before the command that
 * asks them. Positions are measured from the bottom of the image, so a larger y is higher up.
 */
#include "FakeImageWindow.h"
#include "FrameTesting.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgKodakDimension.h"
#include "engine/foundation/Exception.h"
#include "engine/foundation/Messages.h"
#include "engine/project/FlagSet.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "testing/TempFolder.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <new>
#include <stdexcept>

using namespace FrameTesting;
using Vantor::CDoublePoint;
using Vantor::CImageNumber;
using Vantor::CSmartPtr;

namespace {

// The frame calls back into this fixture for its windows and file facts, so the hooks have to be
// in place before a project is opened. Tests may replace the dialogs later with another
// SetImageListDialogs call.
class ImageList : public CFrameFixture {
protected:
    // The paths used by most tests, such as /photos/0.jpg, need not exist on disk, because the
    // file information hook answers for them.
    void SetUp() override
    {
        MakeFrame();
        frame->SetImageWindows(frame.get());
        // The frame receives a plain pointer while the fixture keeps ownership in made. A closed
        // window therefore still exists, and a test can read its destroyed counter afterwards.
        frame->SetImageWindowFactory([this]() -> IImageWindow* {
            made.push_back(std::make_unique<CFakeImageWindow>(*frame));
            return made.back().get();
        });
        SImageListDialogs dialogs;
        // Files named "multi..." store three sizes; every other file is a plain 640 x 480 picture.
        dialogs.fileInformation = [](const std::string& path, Vantor::CBitmapFileInformation& information) {
            information.bitsPerPixel = 24;
            information.channelCount = 3;
            if (std::filesystem::path(path).filename().string().starts_with("multi")) {
                information.width = 768;
                information.height = 512;
                // The sizes rise, and the last equals the width and height above. Index 1 is 384 x
                // 256, which the size choice test picks.
                information.storedResolutions = {{192, 128}, {384, 256}, {768, 512}};
            } else {
                information.width = 640;
                information.height = 480;
            }
            return true;
        };
        frame->SetImageListDialogs(dialogs);
        frame->resize(1200, 900);
        frame->show();
    }
    void TearDown() override
    {
        // Windows were built with a reference to the frame, so they are destroyed while it still
        // exists. Those that a test or a command has closed already have no frame window and are
        // skipped, which avoids destroying them twice.
        for (auto& window : made)
            if (window->GetFrameWindow()) window->DestroyWindow();
        frame.reset();
    }

    // Images "0" .. "n-1" laid out row by row in a grid of that many columns.
    CScriptedProject& OpenImages(int count, int32_t subtype = Vantor::kSubtypeOneRow, uint32_t columns = 0,
                                 uint32_t type = Vantor::PT_PANORAMA_STITCHING_1_ROW)
    {
        auto project = Vantor::MakeCounted<CScriptedProject>(type);
        project->subtype = subtype;
        std::vector<Vantor::CImageListEntry> entries;
        // With columns left at 0 the whole list forms one row. With 6 images in 3 columns, image 4
        // gets row 4 / 3 = 1 and column 4 % 3 = 1. A count of 0 makes per 0 too, but then the loop
        // with the divisions does not run.
        const uint32_t per = columns ? columns : uint32_t(count);
        const auto kind = subtype == Vantor::kSubtypeSeveralRows ? Vantor::EImageNumberKind::RowColumn
                                                                 : Vantor::EImageNumberKind::Number;
        for (int i = 0; i < count; ++i)
            entries.emplace_back("/photos/" + std::to_string(i) + ".jpg",
                                 CImageNumber(kind, uint32_t(i) / per, uint32_t(i) % per), Vantor::kNoImageSerial);
        Vantor::CError report;
        EXPECT_TRUE(project->SetImages(entries, report));
        // The local counted pointer ends with this function, so the returned reference stays valid
        // only as long as the opened document holds the project.
        OpenProject(project.Get(), false);
        return *project;
    }
    // The file names of the project's images in order, without folder and extension.
    static std::vector<std::string> Order(const Vantor::CProject& project)
    {
        // Stems stay with their files when images move, while numbers are given out again.
        // Comparing Order with Numbers thus separates a wrong move from a wrong numbering.
        std::vector<std::string> names;
        for (int32_t i = 0; i < project.GetImageCount(); ++i)
            names.push_back(std::filesystem::path(project.GetImage(i)->GetFilePath()).stem().string());
        return names;
    }
    static std::vector<std::string> Numbers(const Vantor::CProject& project)
    {
        std::vector<std::string> numbers;
        for (int32_t i = 0; i < project.GetImageCount(); ++i)
            numbers.push_back(project.GetImage(i)->GetImageNumber().GetText());
        return numbers;
    }
    // The flag is found by the image's number and the location by its serial number. The number is
    // read at the time of the call, so after a renumbering the same index may lead to another flag
    // id.
    static Vantor::CFlagLocation* AddFlag(Vantor::CProject& project, int32_t index, uint32_t flag, CDoublePoint at)
    {
        Vantor::CImage& image = *project.GetImage(index);
        Vantor::CFlag* added = project.GetFlags().GetOrAddFlag(Vantor::CFlagID(image.GetImageNumber(), flag));
        return added->AddLocation(image.GetSerialNumber(), at);
    }
    // Uses the same two keys as AddFlag. Tests that cannot be sure of the location check the
    // pointer for null before reading it.
    static Vantor::CFlagLocation* Location(Vantor::CProject& project, int32_t index, uint32_t flag)
    {
        const Vantor::CImage& image = *project.GetImage(index);
        return project.GetFlags().FindLocation(Vantor::CFlagID(image.GetImageNumber(), flag), image.GetSerialNumber());
    }
    CFakeImageWindow* Open(int32_t index)
    {
        // The cast holds because the factory set in SetUp creates only this window type; a null
        // result stays null.
        return static_cast<CFakeImageWindow*>(frame->OpenImageWindowByIndex(index, 0, nullptr, nullptr));
    }

    // Holding the windows by pointer keeps their addresses stable as the vector grows, which
    // matters since the frame and the tests keep plain pointers to them. Windows from earlier
    // rounds of a loop stay in it.
    std::vector<std::unique_ptr<CFakeImageWindow>> made;
};

// The target is a position in the list as it was before the move. For target 2 with {4, 0}, images
// 0 and 4 land before image "2", in list order and not in the order selected, which gives 1, 0, 4,
// 2, 3.
TEST_F(ImageList, MovingImagesPutsTheSelectionBeforeTheTargetAndDropsIndicesPastTheListAndRepeats)
{
    struct SCase {
        const char* name;
        uint32_t target;
        std::vector<uint32_t> indices;
        std::vector<std::string> order;
    };
    const SCase cases[] = {
        {"past the end", 9, {0}, {"1", "2", "3", "4", "0"}},
        {"to the front", 0, {3, 4}, {"3", "4", "0", "1", "2"}},
        {"non-contiguous", 2, {4, 0}, {"1", "0", "4", "2", "3"}},
        {"an index past the list", 0, {4, 7}, {"4", "0", "1", "2", "3"}},
        {"a duplicate", 0, {3, 3}, {"3", "0", "1", "2", "4"}},
        {"only indices past the list", 0, {5, 6}, {"0", "1", "2", "3", "4"}},
    };
    for (const SCase& c : cases) {
        // Each case opens a new project, so no order carries over, and documents.back() is the
        // document that belongs to it.
        CScriptedProject& project = OpenImages(5);
        CFakeProjectDocument& document = *documents.back();
        frame->MoveProjectImages(c.target, c.indices);
        EXPECT_EQ(Order(project), c.order) << c.name;
        // The numbers follow the places, not the images, so they read 1 to 5 after every move,
        // including the one that changes nothing.
        EXPECT_EQ(Numbers(project), (std::vector<std::string>{"1", "2", "3", "4", "5"})) << c.name;
        // The last case has no usable index. It must leave the document unmodified and send no
        // hint; a real move sends exactly one, however many images it takes along.
        const bool moved = c.order != std::vector<std::string>{"0", "1", "2", "3", "4"};
        EXPECT_EQ(document.modified, moved) << c.name;
        EXPECT_EQ(document.CountHints(kHintImageList), moved ? 1 : 0) << c.name;
    }
}

// Both layouts are renumbered from the new places. In the grid of 3 columns the moved image takes
// A1 and image "2" slips from A3 to B1.
TEST_F(ImageList, MovedImagesAreNumberedByColumnsOrAlongTheColumnOfAOneColumnPanorama)
{
    CScriptedProject& grid = OpenImages(6, Vantor::kSubtypeSeveralRows, 3);
    frame->MoveProjectImages(0, std::vector<uint32_t>{5});
    EXPECT_EQ(Order(grid), (std::vector<std::string>{"5", "0", "1", "2", "3", "4"}));
    EXPECT_EQ(Numbers(grid), (std::vector<std::string>{"A1", "A2", "A3", "B1", "B2", "B3"}));

    CScriptedProject& column = OpenImages(3, Vantor::kSubtypeOneColumn);
    frame->MoveProjectImages(0, std::vector<uint32_t>{2});
    EXPECT_EQ(Order(column), (std::vector<std::string>{"2", "0", "1"}));
    for (int32_t i = 0; i < 3; ++i) {
        // Even in a one-column panorama the position runs in the column index and the row index
        // stays 0.
        EXPECT_EQ(column.GetImage(i)->GetImageNumber().GetRowIndex(), 0u);
        EXPECT_EQ(column.GetImage(i)->GetImageNumber().GetColumnIndex(), uint32_t(i));
    }
}

// The rotation is kept as 0, 90, 180 or 270. The first three turns give 90 + 90 - 90 = 90, two
// more give 270, and the last reaches 360, which is stored as 0.
TEST_F(ImageList, TurningAddsUpTheQuarterTurnsAndEveryWindowLoadsAgain)
{
    CScriptedProject& project = OpenImages(2);
    CFakeImageWindow* first = Open(0);
    CFakeImageWindow* second = Open(1);
    ASSERT_TRUE(first && second);
    frame->RotateSourceImages(90);
    frame->RotateSourceImages(90);
    frame->RotateSourceImages(-90);
    EXPECT_EQ(project.GetSourceImageRotation(), 90);
    // Each turn reloads each open window once, even when it undoes the one before, so three turns
    // make three reloads.
    EXPECT_EQ(first->reloads, 3);
    EXPECT_EQ(second->reloads, 3);
    frame->RotateSourceImages(90);
    frame->RotateSourceImages(90);
    EXPECT_EQ(project.GetSourceImageRotation(), 270);
    frame->RotateSourceImages(90);
    EXPECT_EQ(project.GetSourceImageRotation(), 0);
    EXPECT_TRUE(documents.back()->modified);
    // Six turns were made, and the thumbnails have to be refreshed for each. Only a lower bound is
    // checked, so extra hints do no harm.
    EXPECT_GE(documents.back()->CountHints(kHintThumbnails), 6);
    EXPECT_TRUE(ui.records.empty());
}

// A turn either takes effect everywhere or nowhere: one window that cannot reload brings back the
// old state for the project, the flags and the other window. The cases cover a returned error and
// three kinds of exception, each with its own message.
TEST_F(ImageList, AFailedReloadLeavesRotationFlagsAndWindowsAsTheyWere)
{
    struct SCase {
        const char* name;
        std::function<bool(Vantor::CError&)> reload;
        int32_t message;
    };
    const SCase cases[] = {
        {"false", [](Vantor::CError& error) { error.AddError(10337); return false; }, 10337},
        {"engine exception", [](Vantor::CError&) -> bool { throw Vantor::CException(10017); }, 10017},
        {"memory", [](Vantor::CError&) -> bool { throw std::bad_alloc(); }, 10041},
        {"other", [](Vantor::CError&) -> bool { throw std::runtime_error("disk"); }, 10574},
    };
    for (const SCase& c : cases) {
        CScriptedProject& project = OpenImages(2);
        project.GetImage(0)->SetOriginalSize(400, 300);
        project.GetImage(1)->SetOriginalSize(400, 300);
        // In a 400 x 300 image a quarter turn would take (100, 50) to (250, 100) or (50, 300),
        // depending on its direction. Finding (100, 50) afterwards therefore shows that no turn
        // was left in the flags.
        Vantor::CFlagLocation* location = AddFlag(project, 0, 0, {100, 50});
        CFakeImageWindow* first = Open(0);
        CFakeImageWindow* second = Open(1);
        ASSERT_TRUE(first && second);
        // The state copy and the scale of 0.5 are markers: the same object and the same value must
        // be in the first window after the failure.
        const auto kept = Vantor::MakeCounted<Vantor::CImage::CImageState>(&project);
        first->windowState.stateCopy = kept;
        first->windowState.scale = 0.5;
        // Only the second window fails, so the first one shows what happens to a window that has
        // no trouble of its own.
        second->reload = c.reload;
        // Records pile up over the cases, and the check below wants exactly one message from this
        // turn.
        ui.records.clear();

        frame->RotateSourceImages(90);

        EXPECT_EQ(project.GetSourceImageRotation(), 0) << c.name;
        EXPECT_DOUBLE_EQ(location->GetX(), 100) << c.name;
        EXPECT_DOUBLE_EQ(location->GetY(), 50) << c.name;
        EXPECT_EQ(frame->GetImageDocCount(), 2) << c.name;
        EXPECT_EQ(first->windowState.stateCopy, kept) << c.name;
        EXPECT_DOUBLE_EQ(first->windowState.scale, 0.5) << c.name;
        EXPECT_EQ(first->stateRestores, 1) << c.name;
        ASSERT_EQ(ui.records.size(), 1u) << c.name;
        std::string expected;
        // The argument is the text of the runtime_error in the last case, so that message must
        // pass on what the exception said.
        Vantor::FormatMessageText(expected, c.message, "disk");
        EXPECT_TRUE(ui.records[0].box.text.contains(QString::fromStdString(expected))) << c.name;
        // The next case opens a new project and counts two windows again, so this round's windows
        // have to go first. The vector keeps them, hence the test for those closed in earlier
        // rounds.
        for (auto& window : made)
            if (window->GetFrameWindow()) window->DestroyWindow();
    }
}

// After a successful turn the window keeps its state copy and zoom, but the copy's bitmap still
// shows the picture as it was before the turn and has to be dropped. A turn of -90 from 0 is
// stored as 270.
TEST_F(ImageList, ATurnThatSucceedsKeepsTheStateCopyWithoutItsBitmap)
{
    CScriptedProject& project = OpenImages(1);
    CFakeImageWindow* window = Open(0);
    ASSERT_NE(window, nullptr);
    const auto kept = Vantor::MakeCounted<Vantor::CImage::CImageState>(&project);
    Vantor::CError errors;
    // The copy needs a bitmap to begin with, or the null check after the turn would prove nothing.
    kept->SetBitmap(Vantor::CMultiResolutionBitmap::Create({8, 8}, Vantor::kPixelGrey8, 0, nullptr, errors).Get());
    window->windowState.stateCopy = kept;
    window->windowState.scale = 2;
    frame->RotateSourceImages(-90);
    EXPECT_EQ(project.GetSourceImageRotation(), 270);
    EXPECT_EQ(window->windowState.stateCopy, kept);
    EXPECT_EQ(kept->bitmap, nullptr);
    EXPECT_DOUBLE_EQ(window->windowState.scale, 2);
}

// The height difference is added to y and the result is clamped to the target image. For image 1
// that is 150 - 100 = 50, so 20 becomes 70 and 90 becomes 140. For image 2 it is 60 - 100 = -40,
// so 20 becomes -20 and is clamped to 0, 90 becomes 50, and x 350 is clamped to the width of 300.
TEST_F(ImageList, CropFlagsOfTheFirstImageGoToTheOthersKeepingTheirDistanceFromTheTop)
{
    CScriptedProject& project = OpenImages(4, Vantor::kSubtypeOneRow, 0, Vantor::PT_BATCH_CROPPING);
    project.GetImage(0)->SetOriginalSize(400, 100);
    project.GetImage(1)->SetOriginalSize(400, 150); // taller: moved up by 50 from the bottom
    project.GetImage(2)->SetOriginalSize(300, 60);  // narrower and lower: clamped
    project.GetImage(3)->SetOriginalSize(400, 100); // three flags only: untouched
    // Every flag starts at (1, 1), so a location that was not written to is easy to tell from a
    // copied one. Image 3 gets three flags and is left out of the copying.
    for (int32_t image = 0; image < 4; ++image)
        for (uint32_t flag = 0; flag < (image == 3 ? 3u : 4u); ++flag) AddFlag(project, image, flag, {1, 1});
    Location(project, 0, 0)->SetPosition({10, 20}, 0);
    Location(project, 0, 1)->SetPosition({350, 20}, 0);
    Location(project, 0, 2)->SetPosition({10, 90}, 0);
    Location(project, 0, 3)->SetPosition({350, 90}, 0);
    // Sets a state on one target location to show that copying also clears it to 0.
    Location(project, 1, 0)->SetState(Vantor::kFlagLocationShown);
    CFakeImageWindow* window = Open(1);
    // Opening the window may already have built its markers, so the check compares with this count
    // and not with zero.
    const int rebuilt = window->markerRebuilds;

    frame->CopyCropFlagsFromFirstImage();

    struct SExpected {
        int32_t image;
        uint32_t flag;
        CDoublePoint at;
    };
    // Flag 2 is listed with (1, 1) for images 1 and 2, its own position from before the copy.
    const SExpected expected[] = {
        {1, 0, {10, 70}}, {1, 1, {350, 70}}, {1, 2, {1, 1}}, {1, 3, {350, 140}},
        {2, 0, {10, 0}},  {2, 1, {300, 0}},  {2, 2, {1, 1}}, {2, 3, {300, 50}},
        {3, 0, {1, 1}},   {3, 1, {1, 1}},    {3, 2, {1, 1}},
    };
    for (const SExpected& e : expected) {
        const Vantor::CFlagLocation* location = Location(project, e.image, e.flag);
        ASSERT_NE(location, nullptr);
        EXPECT_DOUBLE_EQ(location->GetX(), e.at.x) << e.image << "/" << e.flag;
        EXPECT_DOUBLE_EQ(location->GetY(), e.at.y) << e.image << "/" << e.flag;
    }
    EXPECT_EQ(Location(project, 1, 0)->GetState(), 0u);
    EXPECT_GT(window->markerRebuilds, rebuilt);
}

// The project has the default panorama type but the same four flags on both images, so the project
// type alone decides that nothing is copied and x stays 1 instead of becoming 10.
TEST_F(ImageList, CropFlagsAreCopiedForBatchCroppingOnly)
{
    CScriptedProject& project = OpenImages(2);
    for (int32_t image = 0; image < 2; ++image)
        for (uint32_t flag = 0; flag < 4; ++flag) AddFlag(project, image, flag, {1, 1});
    Location(project, 0, 0)->SetPosition({10, 20}, 0);
    frame->CopyCropFlagsFromFirstImage();
    EXPECT_DOUBLE_EQ(Location(project, 1, 0)->GetX(), 1);
}

// The number of rows is kept and the columns grow. Four images in 2 rows need 2 columns, five need
// 3, so image "2" changes from B1 to A3 and the new one becomes B2.
TEST_F(ImageList, AnImageAddedToATwoRowPanoramaTakesTheNextCellAndOpens)
{
    CScriptedProject& project = OpenImages(4, Vantor::kSubtypeSeveralRows, 2);
    ASSERT_EQ(project.GetRowCount(), 2u);
    Vantor::CImage* added = frame->AddImageFile("/photos/new.jpg");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Order(project), (std::vector<std::string>{"0", "1", "2", "3", "new"}));
    EXPECT_EQ(Numbers(project), (std::vector<std::string>{"A1", "A2", "A3", "B1", "B2"}));
    // The width comes from the file information hook in SetUp, which shows that the frame asks for
    // the size of a file added by path.
    EXPECT_EQ(added->GetOriginalSize().x, 640);
    EXPECT_NE(frame->FindImageDoc(added->GetSerialNumber()), nullptr);
    EXPECT_TRUE(documents.back()->modified);
    EXPECT_EQ(documents.back()->CountHints(kHintImageList), 1);
}

// AddImageFile must not stop for a question, so of the three stored sizes it takes 768 x 512
// itself, and no dialog is recorded.
TEST_F(ImageList, AFileOfSeveralSizesTakesTheLargestWhenAddedAutomatically)
{
    CScriptedProject& project = OpenImages(1);
    Vantor::CImage* added = frame->AddImageFile("/photos/multi.pcd");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetOriginalSize().x, 768);
    EXPECT_EQ(added->GetOriginalSize().y, 512);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_EQ(project.GetImageCount(), 2);
}

// The size chosen for one file holds for later files within the same call to PrepareImageEntries.
// The next call asks anew, and cancelling there removes the file in question while the others go
// on.
TEST_F(ImageList, TheUsersSizeChoiceIsReusedUnaskedAndACancelDropsOnlyThatFile)
{
    OpenImages(0);
    // The first question: the second stored size.
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        FindControlAs<QComboBox>(&dialog, kControlStoredSizes)->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    std::vector<Vantor::CImageListEntry> entries;
    for (const char* name : {"/a/multi1.pcd", "/a/plain.jpg", "/a/multi2.pcd"})
        entries.emplace_back(name, CImageNumber(), Vantor::kNoImageSerial);
    int32_t rows = 1;
    frame->PrepareImageEntries(entries, rows, false);
    ASSERT_EQ(entries.size(), 3u);
    // Dialogs are recorded like messages, so one record for two multi files means that the second
    // was not asked about.
    EXPECT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(entries[0].originalWidth, 384);
    EXPECT_EQ(entries[1].originalWidth, 640);
    EXPECT_EQ(entries[2].originalWidth, 384);
    // Entries arrive with default numbers and are numbered here in list order; the third gets
    // column index 2.
    EXPECT_EQ(entries[2].imageNumber.GetColumnIndex(), 2u);

    // No answer left: the question is cancelled.
    std::vector<Vantor::CImageListEntry> more;
    for (const char* name : {"/a/plain.jpg", "/a/multi3.pcd", "/a/other.jpg"})
        more.emplace_back(name, CImageNumber(), Vantor::kNoImageSerial);
    frame->PrepareImageEntries(more, rows, false);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0].filePath.GetFullPath(), "/a/plain.jpg");
    EXPECT_EQ(more[1].filePath.GetFullPath(), "/a/other.jpg");
    // Numbers are given without a gap for the dropped file: other.jpg was third in the list and
    // gets column index 1.
    EXPECT_EQ(more[1].imageNumber.GetColumnIndex(), 1u);
}

// Opening image 1 makes it the active one, which is what the remove command works on. Answering No
// must leave the list as it is; only Yes removes the image and its window.
TEST_F(ImageList, RemovingTheActiveImageAsksAndClosesItsWindow)
{
    CScriptedProject& project = OpenImages(3);
    CFakeImageWindow* window = Open(1);
    ASSERT_NE(window, nullptr);
    ui.answers = {kAnswerNo};
    frame->Router().Execute(32773);
    EXPECT_EQ(project.GetImageCount(), 3);
    ui.answers = {kAnswerYes};
    frame->Router().Execute(32773);
    EXPECT_EQ(Order(project), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(frame->GetImageDocCount(), 0);
    EXPECT_EQ(window->destroyed, 1);
    ASSERT_EQ(ui.records.size(), 2u);
    EXPECT_EQ(ui.records[1].box.text, LoadResourceString(10022));
}

TEST_F(ImageList, AddImagesAppliesTheDialogsListAndOpensTheNewImages)
{
    CScriptedProject& project = OpenImages(3);
    CFakeImageWindow* removedWindow = Open(2);
    ASSERT_NE(removedWindow, nullptr);
    // The serial number is read now because the image is gone from the project once the command
    // has run.
    const Vantor::CSerialNumber removed = project.GetImage(2)->GetSerialNumber();
    SImageListDialogs dialogs;
    dialogs.fileInformation = [](const std::string&, Vantor::CBitmapFileInformation& information) {
        information.width = 10;
        information.height = 10;
        return true;
    };
    int asked = 0;
    dialogs.openImages = [&](Vantor::CProject& shown, const SOpenImagesRequest& request, SOpenImagesChoice& choice) {
        ++asked;
        EXPECT_EQ(&shown, &project);
        EXPECT_FALSE(request.filterText.empty());
        // The first time, the last entry: all files, so that photographs of every kind show.
        const auto bars = std::count(request.filterText.begin(), request.filterText.end(), '|');
        EXPECT_EQ(request.filterIndex, int((bars - 1) / 2));
        EXPECT_TRUE(request.filterText.ends_with("All files (*)|*||"));
        // The choice carries the complete new list, not just the additions, so it starts from the
        // project's own entries. Image "2" is taken off the end and x.jpg put in its place.
        shown.GetImageList(choice.entries);
        EXPECT_EQ(choice.entries.size(), 3u);
        choice.entries.pop_back();
        choice.entries.emplace_back("/new/x.jpg", CImageNumber(Vantor::EImageNumberKind::Number, 0, 0),
                                    Vantor::kNoImageSerial);
        // The removed image is also named by its serial number, and its window has to close as a
        // result.
        choice.removedSerials = {removed};
        choice.rows = 1;
        choice.openAddedImages = true;
        choice.filterIndex = 3;
        return true;
    };
    frame->SetImageListDialogs(dialogs);
    // The configuration belongs to the whole application. The folder is saved here and put back
    // before the checks, so other tests do not see the change even if a check fails.
    Vantor::CApplicationConfiguration& configuration = Vantor::CApplication::GetInstance().GetConfiguration();
    const std::string folder = configuration.GetImageDirectory();
    frame->Router().Execute(32771);
    const std::string chosen = configuration.GetImageDirectory();
    configuration.SetImageDirectory(folder);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Order(project), (std::vector<std::string>{"0", "1", "x"}));
    EXPECT_EQ(removedWindow->destroyed, 1);
    EXPECT_NE(frame->FindImageDoc(project.GetImage(2)->GetSerialNumber()), nullptr);
    // The remembered folder is that of images "0" and "1", not the /new folder of the added file.
    EXPECT_EQ(chosen, "/photos");
    EXPECT_TRUE(documents.back()->modified);
}

TEST_F(ImageList, FilesThatGiveNoPictureAreRefusedInOneMessageAndNotAdded)
{
    // Real files read by the image file libraries: a picture, and text files named as photographs.
    Testing::CTempFolder folder;
    const std::string picture = (folder / "view.png").string();
    ASSERT_TRUE(QImage(32, 24, QImage::Format_RGB32).save(QString::fromStdString(picture)));
    const std::string notes = (folder / "notes.jpg").string(), list = (folder / "list.jpg").string();
    std::ofstream(notes) << "shopping: bread, milk\n";
    std::ofstream(list) << "not a photograph either\n";
    // Takes away the file information hook from SetUp, which accepts any path and would let the
    // text files pass as pictures.
    frame->SetImageListDialogs({});

    struct SCase {
        const char* name;
        std::vector<std::string> added;
        std::vector<std::string> kept; // the new images the project holds afterwards
        int32_t message;
    };
    const SCase cases[] = {
        {"one of two", {picture, notes}, {"view"}, 11460},
        {"both", {notes, list}, {}, 11461},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedProject& project = OpenImages(1);
        documents.back()->modified = false;
        SImageListDialogs dialogs;
        // The case is captured by reference, which is fine because the dialog runs inside Execute,
        // within the same round of the loop.
        dialogs.openImages = [&c](Vantor::CProject& shown, const SOpenImagesRequest&, SOpenImagesChoice& choice) {
            shown.GetImageList(choice.entries);
            for (const std::string& path : c.added)
                choice.entries.emplace_back(path, CImageNumber(Vantor::EImageNumberKind::Number, 0, 0), Vantor::kNoImageSerial);
            choice.rows = 1;
            return true;
        };
        frame->SetImageListDialogs(dialogs);
        ui.records.clear();
        frame->Router().Execute(32771);
        std::vector<std::string> expected{"0"};
        expected.insert(expected.end(), c.kept.begin(), c.kept.end());
        EXPECT_EQ(Order(project), expected);
        ASSERT_EQ(ui.records.size(), 1u);
        const SMessageBox& box = ui.records[0].box;
        EXPECT_EQ(box.icon, EBoxIcon::Warning);
        // The message ends with a fixed text, 11460 if some files were taken and 11461 if none
        // were. The refused paths stand in the same box, so a single message covers them all.
        EXPECT_TRUE(box.text.endsWith(QString::fromUtf8(Vantor::CMessageText(c.message, "").c_str())))
            << box.text.toStdString();
        // Each refused file must be named, and the good picture must not be.
        for (const std::string& path : c.added)
            EXPECT_EQ(box.text.contains(QString::fromStdString(path)), path != picture) << box.text.toStdString();
    }

    // A file added alone (a scan, a result to crop) is refused the same way.
    CScriptedProject& project = OpenImages(1);
    // Cleared so that the check below can tell that the refused file did not mark the document as
    // changed.
    documents.back()->modified = false;
    ui.records.clear();
    EXPECT_EQ(frame->AddImageFile(notes), nullptr);
    EXPECT_EQ(project.GetImageCount(), 1);
    EXPECT_FALSE(documents.back()->modified);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_TRUE(ui.records[0].box.text.contains(QString::fromStdString(notes)));
}

// The same command serves the result when its window is the active one. It then asks with message
// 10017 instead of the 10022 used for a source image, and the two source images stay.
TEST_F(ImageList, RemovingTheResultDropsThePreviewImageAndClosesItsWindow)
{
    CScriptedProject& project = OpenImages(2);
    project.CreatePreviewImage()->SetFileName("/photos/result.jpg");
    auto* window = static_cast<CFakeImageWindow*>(
        frame->OpenImageWindow(Vantor::kPreviewImageSerial, kImageWindowResultTitle, nullptr, nullptr));
    ASSERT_NE(window, nullptr);
    ui.answers = {kAnswerYes};
    frame->Router().Execute(32773);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, LoadResourceString(10017));
    EXPECT_EQ(project.FindImage(Vantor::kPreviewImageSerial), nullptr);
    EXPECT_EQ(project.GetImageCount(), 2);
    EXPECT_EQ(window->destroyed, 1);
}

// Goes through the crop command twice on an unsaved result. The new project needs a file to work
// on, so the first try, left unsaved, changes nothing, and the second, saved, replaces the open
// project.
TEST_F(ImageList, CroppingTheResultStartsABatchCroppingProjectWithItsFlagsOnTheResultsCrop)
{
    Vantor::RegisterBatchCroppingProjectType();
    CScriptedProject& project = OpenImages(2);
    project.CreatePreviewImage()->SetFileName("/photos/result.jpg");
    // The run left its result uncut: columns 20 to 280 and rows 10 to 190 (from the bottom) are
    // fully covered.
    project.GetResult().crop = {true, Vantor::CQuadrilateral::FromRect(20, 10, 280, 190), 260, 180};
    auto* result = static_cast<CFakeImageWindow*>(
        frame->OpenImageWindow(Vantor::kPreviewImageSerial, kImageWindowResultTitle, nullptr, nullptr));
    ASSERT_NE(result, nullptr);
    // Marks the result as unsaved, which is what leads the command to the save dialog.
    result->SetModifiedFlag(true);
    SImageListDialogs dialogs;
    dialogs.fileInformation = [](const std::string&, Vantor::CBitmapFileInformation& information) {
        information.width = 300;
        information.height = 200;
        return true;
    };
    // Stands in for opening a new document: the project made by the frame is opened through the
    // fixture and so becomes the active one. The parameter hides the fixture's own made within
    // this function.
    dialogs.newProjectDocument = [this](Vantor::IProject* made) -> IProjectDocument* {
        return &OpenProject(made, false);
    };
    frame->SetImageListDialogs(dialogs);

    // An unsaved result goes straight to the save dialog; not saved, the note says why nothing
    // happens.
    frame->Router().Execute(32829);
    EXPECT_EQ(result->saveDialogs, 1);
    EXPECT_EQ(result->saveQuestions, 0);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, LoadResourceString(10190));
    EXPECT_EQ(frame->GetActiveProject(), &project);

    // Saved: no further question about the result; the project closes and the new one opens on
    // the result's file.
    ui.records.clear();
    result->saveAsAnswer = true;
    frame->Router().Execute(32829);
    // The counter runs on from the first try, so 2 means one dialog per try.
    EXPECT_EQ(result->saveDialogs, 2);
    EXPECT_EQ(result->saveQuestions, 0);
    EXPECT_TRUE(ui.records.empty());
    // The active project is fetched again because the earlier reference belongs to the project
    // that was closed.
    auto* cropping = dynamic_cast<Vantor::CProject*>(frame->GetActiveProject());
    ASSERT_NE(cropping, nullptr);
    EXPECT_EQ(cropping->GetProjectType(), uint32_t(Vantor::PT_BATCH_CROPPING));
    ASSERT_EQ(cropping->GetImageCount(), 1);
    EXPECT_EQ(cropping->GetImage(0)->GetFilePath(), "/photos/result.jpg");
    // Flags 0 and 1 are the upper corners, 2 and 3 the lower ones, left before right. The crop
    // from (20, 10) to (280, 190) therefore puts flag 0 at (20, 190) and flag 3 at (280, 10).
    const CDoublePoint expected[4] = {{20, 190}, {280, 190}, {20, 10}, {280, 10}}; // flags 0 to 3
    for (uint32_t flag = 0; flag < 4; ++flag) {
        const Vantor::CFlagLocation* location = Location(*cropping, 0, flag);
        ASSERT_NE(location, nullptr) << flag;
        EXPECT_EQ(location->GetPosition(), expected[flag]) << flag;
    }
}

// With no crop noted in the project's result, the flags are placed from the size of the file
// alone, here 320 x 240 as the hook reports it.
TEST_F(ImageList, CroppingAResultWithoutACropStartsFromTheDefaultCorners)
{
    Vantor::RegisterBatchCroppingProjectType();
    CScriptedProject& project = OpenImages(2);
    project.CreatePreviewImage()->SetFileName("/photos/result.jpg");
    ASSERT_NE(frame->OpenImageWindow(Vantor::kPreviewImageSerial, kImageWindowResultTitle, nullptr, nullptr), nullptr);
    SImageListDialogs dialogs;
    dialogs.fileInformation = [](const std::string&, Vantor::CBitmapFileInformation& information) {
        information.width = 320;
        information.height = 240;
        return true;
    };
    dialogs.newProjectDocument = [this](Vantor::IProject* made) -> IProjectDocument* {
        return &OpenProject(made, false);
    };
    frame->SetImageListDialogs(dialogs);

    // A saved result (no save dialog) that its run already cut to its covered area.
    frame->Router().Execute(32829);
    EXPECT_TRUE(ui.records.empty());
    auto* cropping = dynamic_cast<Vantor::CProject*>(frame->GetActiveProject());
    ASSERT_NE(cropping, nullptr);
    ASSERT_EQ(cropping->GetImageCount(), 1);
    for (uint32_t flag = 0; flag < 4; ++flag) {
        const Vantor::CFlagLocation* location = Location(*cropping, 0, flag);
        ASSERT_NE(location, nullptr) << flag;
        EXPECT_EQ(location->GetPosition(), Vantor::GetDefaultCornerFlagPoint(flag, {320, 240})) << flag;
    }
}

// The corners and the flags are ordered differently: the first two corners go to flags 2 and 3,
// the last two to flags 0 and 1.
TEST_F(ImageList, TheCornersOfACroppedResultBecomeItsCropFlags)
{
    CScriptedProject& project = OpenImages(1, Vantor::kSubtypeOneRow, 0, Vantor::PT_BATCH_CROPPING);
    for (uint32_t flag = 0; flag < 4; ++flag) AddFlag(project, 0, flag, {0, 0});
    SCropCorners corners;
    corners.set = true;
    // All eight coordinates differ, so the x value alone tells which corner a flag came from, and
    // none equals the 0 the flags start with.
    corners.corners = {CDoublePoint{1, 2}, CDoublePoint{3, 4}, CDoublePoint{5, 6}, CDoublePoint{7, 8}};
    CMainFrame::PlaceCropCorners(project, *project.GetImage(0), corners);
    const double expectedX[4] = {5, 7, 1, 3}; // flags 0..3 from corners 3, 4, 1, 2
    for (uint32_t flag = 0; flag < 4; ++flag) EXPECT_DOUBLE_EQ(Location(project, 0, flag)->GetX(), expectedX[flag]);
}

} // namespace
