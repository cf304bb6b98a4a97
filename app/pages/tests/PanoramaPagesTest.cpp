// The panorama options and lens pages on real widgets: the flag modes by image count, the several-
// row layout, the 16-bit rule, the first image's position, the tilt and roll edits and arrows, the
// stock lens list and its dialog, the hidden lens controls while the stitch estimates the lens,
// the main row, and the positioning settings that go with the automatic search.
#include "PagesTesting.h"

#include "app/pages/PropPanorama.h"
#include "app/pages/PropPanoramaLens.h"
#include "app/pages/StandardPageDialogs.h"
#include "app/dialogs/DlgAutoStitchSetting.h"
#include "app/dialogs/DlgFindCameraPosition.h"
#include "app/dialogs/DlgLensAdd.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/DlgValidation.h"
#include "app/widgets/FieldChecks.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/foundation/Messages.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/panorama/CameraPositionFinder.h"
#include "testing/TempFolder.h"

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using namespace PagesTesting;
namespace fs = std::filesystem;

// Tab positions in the project sheet, passed through Page() to the sheet's widget(index). The cast
// there gives null when another page sits at that position, and Options() and Lens() dereference
// it at once, so these numbers have to follow the order in which the pages are installed.
constexpr int kPanoramaPage = 2;
constexpr int kLensPage = 3;

// Fixture for the two panorama pages. A test makes its project and window with OpenWith, reaches
// the pages with Options() and Lens(), works their real controls and then compares three things:
// what the page shows, what the project stores and whether the document is marked as modified.
class PanoramaPages : public CStockLensPagesFixture {
protected:
    // Runs after the base constructor has set up the application and the frame, which the lookup
    // of the lens folder relies on. The lenses are files on disk, so without this those saved by
    // one test would turn up in the lists of the next. It also fills lensFolder, which some tests
    // use to look at the files.
    PanoramaPages()
    {
        ClearStockLenses(Vantor::PT_PANORAMA_STITCHING_1_ROW); // every test starts without stock lenses
    }

    // A new project of the type: its images (paths, several rows for type 8: rows x columns), the
    // flag mode, then the project window made on it.
    Vantor::CProject& OpenWith(uint32_t type, int images, uint32_t flagMode = 0, int rows = 1,
                               const std::vector<std::string>& paths = {})
    {
        // OpenMade runs this before it puts the project into the window, so the pages are built
        // with the images and the flag mode already in place. It then clears the modified flag,
        // and a test can take a later mark as the result of its own actions.
        return OpenMade(type, [&](Vantor::CProject& made) {
            SetImages(made, images, rows, paths);
            made.SetNumberOfFlagsToUse(flagMode);
        });
    }
    // Gives the project a list of count images, numbered row by row. Also called on a project
    // already open, to change its image count; the pages learn of that only through a RefreshPages
    // call by the test.
    void SetImages(Vantor::CProject& target, int count, int rows = 1, const std::vector<std::string>& paths = {})
    {
        std::vector<Vantor::CImageListEntry> entries;
        // Rounded up so that all images fit into the rows: 4 images in 2 rows give 2 columns, 5
        // images in 2 rows give 3, with the last row one short. rows must not be zero. With no
        // images columns is zero, but then the loop below never divides by it.
        const int columns = (count + rows - 1) / rows;
        const auto kind = target.GetPanoramaSubtype() == Vantor::kSubtypeSeveralRows
                              ? Vantor::EImageNumberKind::RowColumn
                              : Vantor::EImageNumberKind::Number;
        // With 2 columns, images 0 to 3 get the row and column pairs (0,0), (0,1), (1,0) and
        // (1,1); with one row the first number stays 0 and the second counts up. Images without a
        // given path get a made-up one, so a test that needs real pixels has to pass files it
        // wrote itself.
        for (int i = 0; i < count; ++i)
            entries.emplace_back(i < int(paths.size()) ? paths[size_t(i)] : "/photos/" + std::to_string(i) + ".jpg",
                                 Vantor::CImageNumber(kind, uint32_t(i / columns), uint32_t(i % columns)),
                                 Vantor::kNoImageSerial);
        Vantor::CError report;
        // A failed ASSERT leaves only this helper, not the test that called it; the test runs on
        // with the failure recorded.
        ASSERT_TRUE(target.SetImages(entries, report));
    }
    // Looks the page up anew on each call. Replace, and so OpenWith, rebuilds the sheet, so a page
    // reference taken before either of them must not be used afterwards; tests that open a second
    // project ask again.
    CPropPanorama& Options() { return *Page<CPropPanorama>(*document, kPanoramaPage); }
    CPropPanoramaLens& Lens() { return *Page<CPropPanoramaLens>(*document, kLensPage); }
    // Brings the page to the front and lets pending events run, so that whatever the page does on
    // being shown has happened before the test looks at its controls.
    void Show(int index)
    {
        View(*document).GetSheet()->setCurrentIndex(index);
        Settle();
    }
    // isVisibleTo asks whether the control would be seen if its page were shown. isVisible would
    // be false for everything on a tab that is not in front, or while the frame itself is not
    // shown.
    static bool Shown(QWidget& page, int id) { return FindControl(&page, id)->isVisibleTo(&page); }
    // The part of ids whose controls are shown. As a set it compares without regard to the order
    // of the ids, and a failed comparison lists the ids that differ.
    static std::set<int> ShownOf(QWidget& page, std::initializer_list<int> ids)
    {
        std::set<int> shown;
        for (int id : ids)
            if (Shown(page, id)) shown.insert(id);
        return shown;
    }
    // Types as a user does, key by key, so the edit reports user input, which setText would not do
    // in the same way. The page sees each text on the way: "80" arrives as an empty edit, then
    // "8", then "80".
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

// The flag mode buttons in the order of the modes 0, 1, 3, 5, 6, 8. Mode 8 stands at position 5,
// the index the page gives for it in the test below.
const std::initializer_list<int> kFlagButtons = {kControlFlagsAutomatic, kControlFlags1, kControlFlags3,
                                                 kControlFlags5,         kControlFlags6, kControlFlags8};

// Two images offer the modes 0, 1, 6 and 8, three images 0, 1, 3 and 5. When the image count
// changes under a mode that is no longer offered, the page moves the project to its counterpart: 6
// becomes 3, and 5 becomes 8.
TEST_F(PanoramaPages, TheFlagModesFollowTheImageCount)
{
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    CPropPanorama& page = Options();
    // The expected ids are plain numbers while the buttons are found through the constants, so a
    // renumbered control fails here.
    EXPECT_EQ(ShownOf(page, kFlagButtons), (std::set<int>{1078, 1079, 1084, 1082}));

    FindControlAs<QRadioButton>(&page, kControlFlags6)->click();
    EXPECT_EQ(panorama.GetNumberOfFlagsToUse(), 6u);
    EXPECT_TRUE(document->IsModified());

    // Changing the list in the project does not reach the page by itself. The image list hint
    // makes the page count again, swap its buttons and convert the mode 6 chosen above.
    SetImages(panorama, 3);
    View(*document).RefreshPages(kHintImageList);
    EXPECT_EQ(panorama.GetNumberOfFlagsToUse(), 3u);
    EXPECT_EQ(ShownOf(page, kFlagButtons), (std::set<int>{1078, 1079, 1080, 1081}));
    EXPECT_TRUE(FindControlAs<QRadioButton>(&page, kControlFlags3)->isChecked());

    // The way back: mode 5 is chosen with three images, and after one is taken away the project
    // has to hold 8, with that button ticked.
    FindControlAs<QRadioButton>(&page, kControlFlags5)->click();
    SetImages(panorama, 2);
    View(*document).RefreshPages(kHintImageList);
    EXPECT_EQ(panorama.GetNumberOfFlagsToUse(), 8u);
    EXPECT_TRUE(FindControlAs<QRadioButton>(&page, kControlFlags8)->isChecked());
    EXPECT_EQ(page.GetFlagModeIndex(), 5);
}

// Four images in two rows make a grid of 2 by 2. Of the six flag buttons only the first two
// remain, and the whole group for the first image's position disappears.
TEST_F(PanoramaPages, ASeveralRowPanoramaOffersTheSearchOrOneFlagAndNoFirstPosition)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_N_ROWS, 4, 0, 2);
    CPropPanorama& page = Options();
    EXPECT_EQ(ShownOf(page, kFlagButtons), (std::set<int>{1078, 1079}));
    EXPECT_TRUE(ShownOf(page, {kControlFirstPositionGroup, kControlOverwriteFirstPosition, kControlFirstTilt,
                               kControlFirstRoll, kControlFirstTiltUpDown, kControlFirstRollUpDown, kControlTiltLabel,
                               kControlRollLabel})
                    .empty());
    // Hidden is not enough: the box must be disabled too.
    EXPECT_FALSE(Enabled(page, kControlOverwriteFirstPosition));
}

// The box shows what the images force, while the project field keeps the user's own choice. The
// first half has 16-bit files and a locked, ticked box over a field that is still false; the
// second half has no such images, and there the click reaches the field.
TEST_F(PanoramaPages, SixteenBitSourcesTickAndLockTheSixteenBitBoxButKeepTheField)
{
    Testing::CTempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        // The picture's content does not matter, only its depth: a 16-bit grey image saved as PNG
        // keeps its 16 bits, which the project then finds in the file.
        QImage picture(40, 30, QImage::Format_Grayscale16);
        picture.fill(Qt::gray);
        paths.push_back((folder.Path() / (std::to_string(i) + ".png")).string());
        ASSERT_TRUE(picture.save(QString::fromStdString(paths.back())));
    }
    Vantor::CProject& deep = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2, 0, 1, paths);
    // Makes sure the files really count as deep; otherwise the checks on the box would test
    // something else.
    ASSERT_TRUE(deep.HasImageAbove8Bits());
    auto* box = FindControlAs<QCheckBox>(&Options(), kControlWork16Bits);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(deep.GetWorkInternallyIn16Bits());

    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2); // no files: nothing above 8 bits
    box = FindControlAs<QCheckBox>(&Options(), kControlWork16Bits);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(dynamic_cast<Vantor::CProject&>(*project).GetWorkInternallyIn16Bits());
    EXPECT_TRUE(document->IsModified());
}

// The box needs one of the modes 3, 5, 6 or 8 and horizontal rows switched off; the angles and
// their arrows need the box ticked as well. So mode 3 without the overwrite gives an enabled box
// and disabled angles, and mode 5 with aligned rows disables both.
TEST_F(PanoramaPages, TheFirstPositionNeedsAnOptimiserModeWithoutHorizontalRows)
{
    struct SCase {
        uint32_t mode;
        bool alignRows, overwrite;
        bool boxEnabled, anglesEnabled;
    };
    const SCase cases[] = {
        {0, false, true, false, false}, {1, false, true, false, false}, {3, false, false, true, false},
        {3, false, true, true, true},   {5, false, true, true, true},   {5, true, true, false, false},
        {6, false, true, true, true},   {8, false, true, true, true},
    };
    for (const SCase& c : cases) {
        document = &Open(Vantor::PT_PANORAMA_STITCHING_1_ROW);
        Vantor::CError report;
        project = Vantor::CApplication::GetInstance().CreateProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, false, report);
        // Modes 6 and 8 go with two images and the others with three. With the wrong count the
        // page would convert the mode, and the case would test a different one from its table row.
        SetImages(dynamic_cast<Vantor::CProject&>(*project), c.mode == 6 || c.mode == 8 ? 2 : 3);
        project->SetNumberOfFlagsToUse(c.mode);
        project->SetAlignRowsHorizontally(c.alignRows);
        project->SetOverwriteFirstImagePosition(c.overwrite);
        // The settings are written straight to the project, so the pages have to be built after
        // them to show the case.
        Replace(*document, project.Get());
        CPropPanorama& page = Options();
        EXPECT_EQ(Enabled(page, kControlOverwriteFirstPosition), c.boxEnabled) << c.mode << c.alignRows;
        for (int id : {kControlFirstTilt, kControlFirstRoll, kControlFirstTiltUpDown, kControlFirstRollUpDown})
            EXPECT_EQ(Enabled(page, id), c.anglesEnabled) << c.mode << c.alignRows << " " << id;
    }
}

// While the user types, the page stores the value held to its limit of 75 but leaves the text
// alone and marks it invalid. Only leaving the edit rewrites the text from the stored value, with
// two decimals.
TEST_F(PanoramaPages, ATiltTypedAsEightyIsStoredAsSeventyFiveAndShownSoWhenLeft)
{
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, 3);
    // The frame must be the active window: in an inactive one setFocus moves no keyboard focus,
    // and the edit would never notice that it was left.
    Activate(*document);
    Show(kPanoramaPage);
    CPropPanorama& page = Options();
    FindControlAs<QCheckBox>(&page, kControlOverwriteFirstPosition)->click();
    ASSERT_TRUE(Enabled(page, kControlFirstTilt));
    auto* tilt = FindControlAs<QLineEdit>(&page, kControlFirstTilt);
    Type(tilt, QStringLiteral("80"));
    EXPECT_DOUBLE_EQ(panorama.GetProjectTilt(), 75);
    EXPECT_EQ(tilt->text(), QStringLiteral("80"));
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(tilt));
    EXPECT_TRUE(document->IsModified());

    // Moving the focus to the roll edit is what makes the tilt edit count as left.
    FindControl(&page, kControlFirstRoll)->setFocus();
    EXPECT_EQ(tilt->text(), QStringLiteral("75.00"));
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(tilt));
}

// Both pages' arrows: one degree, to a whole degree, stopping at the limit.
TEST_F(PanoramaPages, AnArrowMovesTheAngleByADegreeToAWholeDegreeWithinItsLimit)
{
    struct SCase {
        int page, edit, upDown;
        double start;
        int step;
        const char* shown;
    };
    // The step is added first, then the sum is rounded to a whole degree, then held to the limit
    // of 75 for the tilt and 15 for the roll. So 45.5 up is 46.5 and becomes 47, while 45.5 down
    // is 44.5 and becomes 45 again; 74.6 up rounds to 76 and stops at 75; -14.7 down rounds to -16
    // and stops at -15.
    const SCase cases[] = {
        {kPanoramaPage, kControlFirstTilt, kControlFirstTiltUpDown, 45.5, +1, "47.00"},
        {kPanoramaPage, kControlFirstTilt, kControlFirstTiltUpDown, 45.5, -1, "45.00"},
        {kPanoramaPage, kControlFirstTilt, kControlFirstTiltUpDown, 74.6, +1, "75.00"},
        {kPanoramaPage, kControlFirstTilt, kControlFirstTiltUpDown, -75, -1, "-75.00"},
        {kPanoramaPage, kControlFirstRoll, kControlFirstRollUpDown, 14.2, +1, "15.00"},
        {kPanoramaPage, kControlFirstRoll, kControlFirstRollUpDown, -2.3, -1, "-3.00"},
        {kLensPage, kControlLensTilt, kControlLensTiltUpDown, 10.25, +1, "11.00"},
        {kLensPage, kControlLensTilt, kControlLensTiltUpDown, 75, +1, "75.00"},
        {kLensPage, kControlLensRoll, kControlLensRollUpDown, -14.7, -1, "-15.00"},
        {kLensPage, kControlLensRoll, kControlLensRollUpDown, 0, +1, "1.00"},
    };
    for (const SCase& c : cases) {
        document = &Open(Vantor::PT_PANORAMA_STITCHING_1_ROW);
        Vantor::CError report;
        project = Vantor::CApplication::GetInstance().CreateProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, false, report);
        auto& panorama = dynamic_cast<Vantor::CProject&>(*project);
        SetImages(panorama, 3);
        // Each page enables its angles under its own condition: the first position needs a mode
        // such as 3, while the override on the lens page is locked in that mode and is available
        // in mode 1. Both switches are set below, so one setup serves both pages.
        panorama.SetNumberOfFlagsToUse(c.page == kPanoramaPage ? 3 : 1); // the first position, the override
        panorama.SetOverwriteFirstImagePosition(true);
        panorama.SetTiltRollOverwriteStockLens(true);
        Replace(*document, &panorama);
        document->SetModifiedFlag(false);
        const bool tilt = c.edit == kControlFirstTilt || c.edit == kControlLensTilt;
        // Set after the pages were built and with no refresh asked for, so the arrow has to start
        // from the project's angle and not from a value the page read earlier.
        tilt ? panorama.SetProjectTilt(c.start) : panorama.SetProjectRoll(c.start);
        QWidget* page = Page(*document, c.page);
        auto* upDown = FindControlAs<CUpDownCtrl>(page, c.upDown);
        // A disabled button ignores the click, and the checks below would then fail without
        // showing why.
        ASSERT_TRUE(upDown->isEnabled()) << c.edit;
        QTest::mouseClick(c.step > 0 ? upDown->UpButton() : upDown->DownButton(), Qt::LeftButton);
        EXPECT_EQ(FindControlAs<QLineEdit>(page, c.edit)->text(), QString::fromLatin1(c.shown)) << c.edit << " " << c.start;
        // The stored angle must equal the text shown, read back as a number, so a page that rounds
        // only its display fails here.
        EXPECT_DOUBLE_EQ(tilt ? panorama.GetProjectTilt() : panorama.GetProjectRoll(), QString(c.shown).toDouble())
            << c.edit << " " << c.start;
        EXPECT_TRUE(document->IsModified());
    }
}

// Reads the longest number at the start of the text and ignores the rest, whatever the user's
// locale: "-3.25x" gives -3.25, and "1,5" gives 1 because the comma ends the number. Text with no
// number at its start, such as a lone "-" while the user is still typing, gives 0 and not an
// error.
TEST_F(PanoramaPages, TypedAnglesAreReadInTheCLocaleUpToTheirFirstOtherCharacter)
{
    struct SCase {
        const char* text;
        double value;
    };
    for (const SCase c : {SCase{"12.5", 12.5}, SCase{"-3.25x", -3.25}, SCase{"+4", 4}, SCase{" 7", 7},
                          SCase{"1,5", 1}, SCase{"abc", 0}, SCase{"", 0}, SCase{"-", 0}})
        EXPECT_DOUBLE_EQ(LeadingDouble(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_F(PanoramaPages, WrappingReadsTheHorizontalRowsBackAndMarksTheDocument)
{
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3);
    CPropPanorama& page = Options();
    FindControlAs<QCheckBox>(&page, kControlWrapping360)->click();
    EXPECT_TRUE(panorama.GetWrapping360());
    // Compared with the project and not with a fixed value: wrapping may change the horizontal
    // rows in the project, and the box must show whatever the project holds afterwards.
    EXPECT_EQ(FindControlAs<QCheckBox>(&page, kControlAlignRows)->isChecked(), panorama.GetAlignRowsHorizontally());
    EXPECT_TRUE(document->IsModified());

    // Sharpening goes with anti-aliasing.
    auto* sharpen = FindControlAs<QCheckBox>(&page, kControlSharpen);
    // The steps below rest on a new project having anti-aliasing on, so that the click switches it
    // off.
    ASSERT_TRUE(panorama.GetAntiAliasing());
    EXPECT_TRUE(sharpen->isEnabled());
    FindControlAs<QCheckBox>(&page, kControlAntiAliasing)->click();
    EXPECT_FALSE(sharpen->isEnabled());
    // Box and project part here: the box loses its tick while the project keeps its setting.
    EXPECT_FALSE(sharpen->isChecked());
    EXPECT_TRUE(panorama.GetSharpenResultingImage()); // kept for when anti-aliasing comes back
}

// In modes 5 and 8 the lens page shows a hint in place of its controls. The second half checks
// that the controls return when the mode is changed on the other page while the window stays open.
TEST_F(PanoramaPages, WhileTheStitchEstimatesTheLensTheLensControlsHideAndTheirHintStays)
{
    const std::initializer_list<int> lensControls = {1068, 1094, 1097, 1111, 1114, 1095, 1182, 1296, 1100,
                                                     1075, 1064, 1179, 1183, 1083, 1180, 1280, 1066, 1281};
    for (const uint32_t mode : {5u, 8u}) {
        // Mode 8 needs two images and mode 5 three, or the page would convert the mode.
        OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, mode == 8 ? 2 : 3, mode);
        Activate(*document);
        Show(kLensPage);
        CPropPanoramaLens& page = Lens();
        EXPECT_TRUE(ShownOf(page, lensControls).empty()) << mode;
        auto* hint = FindControlAs<QLabel>(&page, kHintTextControl);
        EXPECT_TRUE(hint->isVisibleTo(&page)) << mode;
        EXPECT_EQ(hint->text(), LoadResourceString(kHintLensEstimated)) << mode;
    }

    // Another mode brings them back; 3 and 6 leave the stock lens's tilt and roll in force.
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, 5);
    Show(kPanoramaPage);
    // The click is made on the options page; the lens page has to have taken up the new mode by
    // the time it is shown again.
    FindControlAs<QRadioButton>(&Options(), kControlFlags3)->click();
    Show(kLensPage);
    EXPECT_EQ(ShownOf(Lens(), lensControls),
              (std::set<int>{1068, 1094, 1097, 1111, 1114, 1095, 1182, 1296, 1100, 1075, 1064, 1179, 1183, 1083, 1180}));
    EXPECT_FALSE(Enabled(Lens(), kControlTiltRollOverride));
    EXPECT_NE(FindControlAs<QLabel>(&Lens(), kHintTextControl)->text(), LoadResourceString(kHintLensEstimated));
}

// The last stock lens can be edited but not deleted, so the list cannot be emptied from this page.
TEST_F(PanoramaPages, EditNeedsOneStockLensAndDeleteTwo)
{
    struct SCase {
        int lenses;
        bool edit, remove;
    };
    for (const SCase c : {SCase{0, false, false}, SCase{1, true, false}, SCase{2, true, true}}) {
        std::error_code error;
        fs::remove_all(lensFolder, error);
        // Opened twice on purpose: SaveStockLens takes the type from the fixture's project, which
        // must exist first, and the second opening builds a page that finds the saved lenses. The
        // same pair of calls appears in the other lens tests.
        OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
        for (int i = 0; i < c.lenses; ++i) SaveStockLens("Lens " + std::to_string(i));
        OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
        CPropPanoramaLens& page = Lens();
        EXPECT_EQ(FindControlAs<QListWidget>(&page, kControlLensList)->count(), c.lenses);
        EXPECT_EQ(Enabled(page, kControlEditLens), c.edit) << c.lenses;
        EXPECT_EQ(Enabled(page, kControlDeleteLens), c.remove) << c.lenses;
    }
}

// On opening, the page selects the first lens because the project's own has no name, and this must
// not count as a change by the user. Choosing another row does: the project takes that lens, the
// description follows and the document is marked.
TEST_F(PanoramaPages, PickingALensMarksTheDocumentOpeningDoesNot)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    SaveStockLens("Fisheye", "Ten millimetres");
    SaveStockLens("Wide");
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    CPropPanoramaLens& page = Lens();
    auto* list = FindControlAs<QListWidget>(&page, kControlLensList);
    EXPECT_EQ(Names(list), (QStringList{"Fisheye", "Wide"}));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Fisheye")); // the project lens has no name
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlLensDescription)->text(), QStringLiteral("Ten millimetres"));
    EXPECT_FALSE(document->IsModified());

    // A change of row made by code sends the same signal as a click, so the page treats it as the
    // user's choice.
    list->setCurrentRow(1);
    EXPECT_EQ(panorama.GetLens()->GetName(), "Wide");
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlLensDescription)->text(), QStringLiteral("Wide description"));
    EXPECT_TRUE(document->IsModified());

    // The project's lens is selected when the page opens again.
    Replace(*document, &panorama);
    document->SetModifiedFlag(false);
    EXPECT_EQ(FindControlAs<QListWidget>(&Lens(), kControlLensList)->currentItem()->text(), QStringLiteral("Wide"));
    EXPECT_FALSE(document->IsModified());
}

class LensDialogTest : public PanoramaPages {
protected:
    LensDialogTest()
    {
        SPageDialogs dialogs;
        // The lambda keeps a pointer to this fixture; the base destructor installs empty dialogs
        // again, so it does not stay in place beyond the test.
        dialogs.editLens = [this](const Vantor::CLens& lens, const SLensDialogOptions& options,
                                  Vantor::CProject& target, QWidget*, Vantor::CLens& edited) {
            EXPECT_FALSE(options.reduced || options.checkBoxGatesValues); // the panorama's full dialog
            // Noted before the answer is looked at, so a cancelled call counts as well.
            calls.push_back({lens.GetName(), lens.GetDescription(), options.mode});
            if (answer.empty()) return false;
            // As the dialog's OK: the stock lens saved, the project given a new lens.
            edited = lens;
            edited.SetName(answer);
            // Marks the lens as one that came from here, so a test can tell the new description
            // from that of the lens it started with.
            edited.SetDescription(answer + " by the dialog");
            Vantor::CError report;
            // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda has to
            // return a bool.
            EXPECT_TRUE(target.GetApplication().SaveStockLens(edited, &target, report));
            // The counted pointer ends with this statement, so the project must take its own hold
            // on the lens. The tests read the project's lens afterwards.
            target.SetLens(Vantor::MakeCounted<Vantor::CLens>(edited).Get());
            return true;
        };
        SetPageDialogs(dialogs);
    }
    struct SCall {
        std::string name, description;
        ELensDialogMode mode;
    };
    std::vector<SCall> calls;
    // The name given to the lens on OK; empty means the dialog is cancelled.
    std::string answer;
};

// The first click is cancelled, because answer is still empty, and must leave the list and the
// document untouched. The second returns a lens, which has to appear in the list, be selected,
// show its description and become the project's lens.
TEST_F(LensDialogTest, ANewLensIsListedSelectedAndBecomesTheProjectsLens)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    SaveStockLens("Normal");
    SaveStockLens("Zoom");
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    CPropPanoramaLens& page = Lens();
    auto* list = FindControlAs<QListWidget>(&page, kControlLensList);

    FindControlAs<QPushButton>(&page, kControlNewLens)->click(); // cancelled
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, ELensDialogMode::New);
    EXPECT_EQ(Names(list), (QStringList{"Normal", "Zoom"}));
    EXPECT_FALSE(document->IsModified());

    // In lower case on purpose: a plain comparison of characters puts "w" behind "Z" and would
    // list this lens after "Zoom".
    answer = "wide";
    FindControlAs<QPushButton>(&page, kControlNewLens)->click();
    EXPECT_EQ(Names(list), (QStringList{"Normal", "wide", "Zoom"})); // by name, whatever the case
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("wide"));
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlLensDescription)->text(), QStringLiteral("wide by the dialog"));
    EXPECT_EQ(panorama.GetLens()->GetName(), "wide");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(Enabled(page, kControlDeleteLens));
    EXPECT_TRUE(ui.records.empty()); // nothing to report
}

// The answer repeats the lens's own name, so the save replaces that lens: the list still has two
// entries, and the description shows that the new content was read.
TEST_F(LensDialogTest, EditingStartsFromTheSelectedLensAndKeepsOneEntry)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    SaveStockLens("Normal");
    SaveStockLens("Zoom", "Long");
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    CPropPanoramaLens& page = Lens();
    auto* list = FindControlAs<QListWidget>(&page, kControlLensList);
    list->setCurrentRow(1);
    answer = "Zoom";
    // The mouse events go to the viewport, which receives them in a list, and visualItemRect gives
    // its coordinates. A single click comes first; as one call is expected in all, it must open
    // nothing, and the double click must open the dialog once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, ELensDialogMode::Edit);
    EXPECT_EQ(calls[0].name, "Zoom");
    EXPECT_EQ(calls[0].description, "Long");
    EXPECT_EQ(Names(list), (QStringList{"Normal", "Zoom"}));
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlLensDescription)->text(), QStringLiteral("Zoom by the dialog"));
}

TEST_F(PanoramaPages, DeletingALensSelectsThePreviousOne)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    for (const char* name : {"A lens", "B lens", "C lens"}) SaveStockLens(name);
    // Shows that the file is there under this name, so that finding it gone after the deletion
    // means something.
    ASSERT_TRUE(fs::exists(fs::path(lensFolder) / "C lens.lens"));
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    CPropPanoramaLens& page = Lens();
    auto* list = FindControlAs<QListWidget>(&page, kControlLensList);
    // Row 2 is "C lens", the last one. Picking it marks the document, so the flag is cleared
    // before the deletion is tested.
    list->setCurrentRow(2);
    document->SetModifiedFlag(false);
    FindControlAs<QPushButton>(&page, kControlDeleteLens)->click();
    EXPECT_EQ(Names(list), (QStringList{"A lens", "B lens"}));
    // The selection moves to the lens before the deleted one, and the project takes that lens
    // over, so it does not go on using one that has left the list.
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("B lens"));
    EXPECT_EQ(panorama.GetLens()->GetName(), "B lens");
    EXPECT_FALSE(fs::exists(fs::path(lensFolder) / "C lens.lens"));
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(Enabled(page, kControlDeleteLens));

    // The selection is already on "B lens", so a second click goes on without a new choice and
    // leads to the last lens, where the button has to lock itself.
    FindControlAs<QPushButton>(&page, kControlDeleteLens)->click();
    EXPECT_EQ(Names(list), (QStringList{"A lens"}));
    EXPECT_EQ(panorama.GetLens()->GetName(), "A lens");
    EXPECT_FALSE(Enabled(page, kControlDeleteLens)); // one left: no delete
    EXPECT_TRUE(Enabled(page, kControlEditLens));
}

// Rows are letters on the page and numbers from 0 in the project: A is 0 and B is 1. With two
// rows, "C" is refused while it stands in the edit and the project is not touched; leaving the
// edit puts the last row in its place and stores it.
TEST_F(PanoramaPages, AMainRowBeyondTheRowsIsRefusedAndBecomesTheLastRowWhenLeft)
{
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_N_ROWS, 4, 0, 2);
    ASSERT_EQ(panorama.GetRowCount(), 2u);
    Activate(*document);
    Show(kLensPage);
    CPropPanoramaLens& page = Lens();
    auto* row = FindControlAs<QLineEdit>(&page, kControlMainRow);
    EXPECT_TRUE(Shown(page, kControlMainRow));
    EXPECT_EQ(row->text(), QStringLiteral("A"));

    Type(row, QStringLiteral("C"));
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(row));
    // Validating the page reports the error in a message box, the one record expected below.
    EXPECT_FALSE(page.ValidatePage());
    ASSERT_EQ(ui.records.size(), 1u);
    std::string refused;
    // The message names the last allowed row, "B" for two rows.
    Vantor::FormatMessageText(refused, kMessageMainRowRange, "B");
    EXPECT_EQ(ui.records[0].box.text, QString::fromStdString(refused));
    EXPECT_FALSE(document->IsModified());

    FindControl(&page, kControlLensList)->setFocus(); // leaving the edit
    EXPECT_EQ(row->text(), QStringLiteral("B"));
    EXPECT_EQ(panorama.GetMainRow(), 1);
    EXPECT_TRUE(document->IsModified());

    struct SCase {
        const char* text;
        bool valid;
        int64_t row;
    };
    // The row is written even when the text is refused: a letter beyond the rows gives the last
    // row, so "C" gives 1, and text that is no row letter gives 0. Small letters count like
    // capitals, and an empty text is valid and means the first row. Starting parsed at -1 shows
    // that it was written in each case.
    for (const SCase c : {SCase{"a", true, 0}, SCase{"B", true, 1}, SCase{"C", false, 1}, SCase{"1", false, 0},
                          SCase{"B!", false, 0}, SCase{"", true, 0}}) {
        int64_t parsed = -1;
        EXPECT_EQ(page.ParseMainRow(QString::fromLatin1(c.text), parsed), c.valid) << c.text;
        EXPECT_EQ(parsed, c.row) << c.text;
    }

    // The arrows: up asks for the row before, and the rows end at A and B.
    auto* upDown = FindControlAs<CUpDownCtrl>(&page, kControlMainRowUpDown);
    QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(row->text(), QStringLiteral("A"));
    QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(row->text(), QStringLiteral("A"));
    // Down from A gives B; the second click would ask for a third row and has to stay at B.
    QTest::mouseClick(upDown->DownButton(), Qt::LeftButton);
    QTest::mouseClick(upDown->DownButton(), Qt::LeftButton);
    EXPECT_EQ(row->text(), QStringLiteral("B"));
    EXPECT_EQ(panorama.GetMainRow(), 1);
}

TEST_F(PanoramaPages, OneRowPanoramasHaveNoMainRow)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3);
    Show(kLensPage);
    EXPECT_TRUE(ShownOf(Lens(), {kControlMainRow, kControlMainRowUpDown, kControlMainRowLabel}).empty());
}

// Uses mode 1, in which the override can be ticked. The box writes to the project at once and
// unlocks both angles.
TEST_F(PanoramaPages, TheTiltAndRollOverrideWritesThroughAndEnablesTheAngles)
{
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, 1);
    CPropPanoramaLens& page = Lens();
    EXPECT_FALSE(Enabled(page, kControlLensTilt));
    FindControlAs<QCheckBox>(&page, kControlTiltRollOverride)->click();
    EXPECT_TRUE(panorama.GetTiltRollOverwriteStockLens());
    EXPECT_TRUE(Enabled(page, kControlLensTilt));
    EXPECT_TRUE(Enabled(page, kControlLensRoll));
    EXPECT_FALSE(Enabled(page, kControlFindCameraPosition)); // no stock lens, no search installed
    EXPECT_TRUE(document->IsModified());

    // A roll of -20 is stored as -15, its limit, while the edit still has the focus.
    Type(FindControlAs<QLineEdit>(&page, kControlLensRoll), QStringLiteral("-20"));
    EXPECT_DOUBLE_EQ(panorama.GetProjectRoll(), -15);
}

} // namespace

namespace {

using namespace PagesTesting;

// Replaces the positioning settings and the camera search. The search gives back whatever the
// members below hold, so a test sets them before it clicks.
class PanoramaDialogs : public PanoramaPages {
protected:
    PanoramaDialogs()
    {
        SPageDialogs dialogs;
        // An empty dialog will do: the tests look at whether the settings button is enabled, which
        // depends on a dialog being installed at all.
        dialogs.autoStitchSettings = [](Vantor::CProject&, QWidget* parent) { return std::make_unique<QDialog>(parent); };
        dialogs.findCameraPosition = [this](Vantor::CProject&, QWidget*, double& roll, double& tilt,
                                            Vantor::CError& report) {
            ++searches;
            // The angles are written even when found is false. A page that took them without
            // looking at the result would replace the user's angles with the zeros set below, and
            // the test would see it.
            roll = foundRoll;
            tilt = foundTilt;
            if (!message.empty()) {
                if (found) report.AddWarningText(0, message);
                else report.AddErrorText(0, message);
            }
            return found;
        };
        SetPageDialogs(dialogs);
    }
    int searches = 0;
    bool found = false;
    double foundRoll = 0, foundTilt = 0;
    std::string message; // the search's warning when found, else its error
};

// The settings button follows the mode in both directions: by a click on the mode buttons, by the
// mode the project is opened with and by restoring the defaults.
TEST_F(PanoramaDialogs, PositioningSettingsGoWithTheAutomaticSearchOnly)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3);
    CPropPanorama& page = Options();
    EXPECT_TRUE(Enabled(page, kControlAutoStitchSettings));
    FindControlAs<QRadioButton>(&page, kControlFlags1)->click();
    EXPECT_FALSE(Enabled(page, kControlAutoStitchSettings));
    FindControlAs<QRadioButton>(&page, kControlFlagsAutomatic)->click();
    EXPECT_TRUE(Enabled(page, kControlAutoStitchSettings));

    // Opened in another mode, then the defaults restored: the automatic search again.
    Vantor::CProject& flagged = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, 1);
    CPropPanorama& flaggedPage = Options();
    EXPECT_FALSE(Enabled(flaggedPage, kControlAutoStitchSettings));
    FindControlAs<QPushButton>(&flaggedPage, kControlRestoreDefaults)->click();
    ASSERT_EQ(flagged.GetEffectiveNumberOfFlagsToUse(), 0u);
    EXPECT_TRUE(FindControlAs<QRadioButton>(&flaggedPage, kControlFlagsAutomatic)->isChecked());
    EXPECT_TRUE(Enabled(flaggedPage, kControlAutoStitchSettings));

    SetPageDialogs({}); // not there yet: never enabled
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3);
    EXPECT_FALSE(Enabled(Options(), kControlAutoStitchSettings));
}

TEST_F(PanoramaDialogs, TheCameraPositionFoundBecomesTheProjectsTiltAndRoll)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    SaveStockLens("Normal");
    // The lens saved above is in the list now, and mode 1 lets the override be ticked; the search
    // button needs both the lens and the override.
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, 1);
    CPropPanoramaLens& page = Lens();
    EXPECT_FALSE(Enabled(page, kControlFindCameraPosition)); // the override is off
    FindControlAs<QCheckBox>(&page, kControlTiltRollOverride)->click();
    ASSERT_TRUE(Enabled(page, kControlFindCameraPosition));
    // Values other than 0, so they can be told from the 0 and 0 that the failed searches give
    // back.
    Type(FindControlAs<QLineEdit>(&page, kControlLensTilt), QStringLiteral("12.5"));
    Type(FindControlAs<QLineEdit>(&page, kControlLensRoll), QStringLiteral("-2"));

    // Stopped by the user (no word), then found nothing (its error): the user's angles stay.
    for (const std::string& error : {std::string(), std::string("nothing matched")}) {
        SCOPED_TRACE(error);
        // Typing the angles marked the document, and the first pass leaves its records, so both
        // are cleared to show what this pass does.
        document->SetModifiedFlag(false);
        ui.records.clear();
        message = error;
        FindControlAs<QPushButton>(&page, kControlFindCameraPosition)->click();
        EXPECT_DOUBLE_EQ(panorama.GetProjectTilt(), 12.5);
        EXPECT_DOUBLE_EQ(panorama.GetProjectRoll(), -2);
        // Still "12.5" and not "12.50": after a failed search the page does not even rewrite the
        // edit.
        EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlLensTilt)->text(), QStringLiteral("12.5"));
        EXPECT_FALSE(document->IsModified());
        EXPECT_EQ(ui.Texts(), error.empty() ? std::vector<QString>{}
                                            : std::vector<QString>{QString::fromStdString(error)});
    }
    // Both passes really reached the search, so the unchanged angles are not due to a click that
    // did nothing.
    EXPECT_EQ(searches, 2);

    found = true;
    // Beyond the roll limit, so the project gets -15. The tilt lies within its limit and is stored
    // in full as 33.333, while the edit shows 33.33.
    foundRoll = -20;
    foundTilt = 33.333;
    message = "weak match";
    ui.records.clear();
    FindControlAs<QPushButton>(&page, kControlFindCameraPosition)->click();
    EXPECT_DOUBLE_EQ(panorama.GetProjectRoll(), -15);
    EXPECT_DOUBLE_EQ(panorama.GetProjectTilt(), 33.333);
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlLensTilt)->text(), QStringLiteral("33.33"));
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlLensRoll)->text(), QStringLiteral("-15.00"));
    EXPECT_TRUE(document->IsModified());
    // A warning is shown even though the search succeeded and its angles were taken.
    EXPECT_EQ(ui.Texts(), std::vector<QString>{QStringLiteral("weak match")});
}

TEST_F(PanoramaPages, TheProgramsPositioningSettingsWriteTheProjectOnOkOnly)
{
    SetPageDialogs({});
    InstallStandardPageDialogs();
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 3);
    const int32_t before = panorama.GetAutoStitchingOptions()->GetHorizontalOverlapFrom();
    // The new value must differ from the old one, or OK and Cancel could not be told apart.
    ASSERT_NE(before, 30);
    // Cancel comes first: after OK the project would already hold 30, and a cancelled dialog that
    // wrote it all the same would go unnoticed.
    for (const bool ok : {false, true}) {
        // Acts as the user once the dialog opens, so it has to be queued before the click on the
        // settings button. It enters the value, presses the button of this pass and hands the
        // dialog's own result back to the page.
        ui.dialogAnswers.push_back([ok](QDialog& dialog) {
            EXPECT_NE(dynamic_cast<CDlgAutoStitchSetting*>(&dialog), nullptr);
            FindControlAs<QLineEdit>(&dialog, AutoStitchSettingControl::kHorizontalFrom)->setText(QStringLiteral("30"));
            const int button = ok ? AutoStitchSettingControl::kOk : AutoStitchSettingControl::kCancel;
            FindControlAs<QPushButton>(&dialog, button)->click();
            return dialog.result();
        });
        FindControlAs<QPushButton>(&Options(), kControlAutoStitchSettings)->click();
        EXPECT_EQ(panorama.GetAutoStitchingOptions()->GetHorizontalOverlapFrom(), ok ? 30 : before) << ok;
        EXPECT_EQ(document->IsModified(), ok);
    }
    SetPageDialogs({});
}

// Counterpart of the tests with the replaced lens dialog: here the program's dialog saves the lens
// itself, and the page has to list it and the project has to use it after nothing more than a name
// and OK.
TEST_F(PanoramaPages, TheProgramsLensDialogAddsTheLensItWasGiven)
{
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    SaveStockLens("Normal");
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    SetPageDialogs({});
    InstallStandardPageDialogs();
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<CDlgLensAdd*>(&dialog), nullptr);
        FindControlAs<QLineEdit>(&dialog, LensAddControl::kName)->setText(QStringLiteral("Real"));
        FindControlAs<QPushButton>(&dialog, LensAddControl::kOk)->click();
        return dialog.result();
    });
    CPropPanoramaLens& page = Lens();
    FindControlAs<QPushButton>(&page, kControlNewLens)->click();
    auto* list = FindControlAs<QListWidget>(&page, kControlLensList);
    EXPECT_EQ(Names(list), (QStringList{"Normal", "Real"}));
    EXPECT_EQ(panorama.GetLens()->GetName(), "Real");
    EXPECT_TRUE(document->IsModified());
    SetPageDialogs({});
}

// Two flat grey photographs: no tilt lets them match. The program's own dialog runs the engine's
// search to its end; the user hears why, and the angles the user gave stay.
TEST_F(PanoramaPages, TheProgramsCameraPositionSearchOnFeaturelessPhotographsKeepsTheAngles)
{
    // The search reads the pictures from disk, so they are real files here, in a folder declared
    // first so that it lasts until the test ends.
    Testing::CTempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        QImage picture(96, 64, QImage::Format_Grayscale8);
        picture.fill(Qt::gray);
        paths.push_back((folder.Path() / (std::to_string(i) + ".png")).string());
        ASSERT_TRUE(picture.save(QString::fromStdString(paths.back())));
    }
    OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2);
    SaveStockLens("Normal");
    Vantor::CProject& panorama = OpenWith(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2, 0, 1, paths);
    SetPageDialogs({});
    InstallStandardPageDialogs();
    CPropPanoramaLens& page = Lens();
    // Ticking the override unlocks the two angles and, with the lens saved above, the search
    // button.
    FindControlAs<QCheckBox>(&page, kControlTiltRollOverride)->click();
    Type(FindControlAs<QLineEdit>(&page, kControlLensTilt), QStringLiteral("4"));
    Type(FindControlAs<QLineEdit>(&page, kControlLensRoll), QStringLiteral("1.5"));
    // Typing has marked the document; cleared so that the check at the end speaks for the search
    // alone.
    document->SetModifiedFlag(false);
    bool asked = false;
    // Presses no button, unlike the answers in the other tests: open() shows the dialog without
    // blocking, and the wait lasts until the dialog closes itself at the end of the search, at
    // most 60000 ms, one minute. asked records that it was the program's search dialog that came
    // up.
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        asked = dynamic_cast<CDlgFindCameraPosition*>(&dialog) != nullptr;
        dialog.open();
        EXPECT_TRUE(WaitFor([&] { return !dialog.isVisible(); }, 60000));
        return dialog.result();
    });
    FindControlAs<QPushButton>(&page, kControlFindCameraPosition)->click();
    EXPECT_TRUE(asked);
    EXPECT_DOUBLE_EQ(panorama.GetProjectTilt(), 4);
    EXPECT_DOUBLE_EQ(panorama.GetProjectRoll(), 1.5);
    EXPECT_FALSE(document->IsModified());
    // The first box after the dialog names what went wrong.
    const auto box = std::find_if(ui.records.begin(), ui.records.end(), [](const auto& record) { return !record.dialog; });
    // Ends the test when no box was shown; the iterator could not be read then.
    ASSERT_NE(box, ui.records.end());
    std::string notFound;
    Vantor::LoadMessage(notFound, Vantor::kMessageCameraPositionNotFound);
    // Only the beginning is compared, so the box may add more detail after the message.
    EXPECT_TRUE(box->box.text.startsWith(QString::fromStdString(notFound))) << box->box.text.toStdString();
    SetPageDialogs({});
}

} // namespace
