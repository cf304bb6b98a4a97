// The overview page of every family (its picture, the scheduled start in the user's format) and
// the cropping page of batch cropping projects (folder and suffix, the suffix rule as it is typed,
// the flag lock and the copy of the first image's corner flags) on real widgets.
#include "PagesTesting.h"

#include "app/pages/PropOptCrop.h"
#include "app/pages/PropOvervw.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/BitmapResources.h"
#include "app/widgets/DlgValidation.h"
#include "engine/foundation/Messages.h"
#include "engine/project/FlagSet.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>

#include <climits>

namespace {

using namespace PagesTesting;
using Vantor::CDoublePoint;
using Vantor::CIntPoint;

// Checks the pages in both directions: values set on the project have to appear on the page, and
// clicks and typed text have to reach the project. The fixture opens a project, keeps its document
// and clears the modified flag, so a mark found later comes from the test's own steps. A value set
// directly on the project reaches an open page through a hint sent with RefreshPages or through
// RebuildPages. Tests bring the page to the front before they look at its geometry or type into
// it.
constexpr int kOverviewPage = 0;
constexpr int kCropPage = 2;

// 15 December 2031, noon UTC: the 14th to the 16th in any time zone, December in all of them.
const int64_t kDecember2031 = QDateTime(QDate(2031, 12, 15), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();

class OverviewPages : public CPagesFixture {
protected:
    // The default locale belongs to the whole process and one test switches it to German, so it is
    // put back for the tests that follow.
    ~OverviewPages() override { QLocale::setDefault(m_locale); }

    Vantor::CProject& OpenProject(uint32_t type)
    {
        document = &Open(type);
        document->SetModifiedFlag(false);
        // Cast to a reference, so a project of another class throws here instead of giving a null
        // pointer later.
        return dynamic_cast<Vantor::CProject&>(*document->GetProject());
    }
    CPropOvervw& Overview() { return *Page<CPropOvervw>(*document, kOverviewPage); }
    CPropOptCrop& Crop() { return *Page<CPropOptCrop>(*document, kCropPage); }
    void Show(int index)
    {
        // The frame comes first: the page gets its real size, and its edits can take the focus,
        // once it is shown in a window.
        frame->show();
        View(*document).GetSheet()->setCurrentIndex(index);
        Settle();
    }
    // Asks for the control's own state within the page, whether or not the page is on screen.
    static bool Shown(QWidget& page, int id) { return FindControl(&page, id)->isVisibleTo(&page); }
    static QLineEdit* Edit(QWidget& page, int id) { return FindControlAs<QLineEdit>(&page, id); }
    // Goes through key events, so the length limit and the edit signals work as for a user. The
    // old text is selected and deleted first, since the keys would otherwise add to it.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    CProjectDoc* document = nullptr;

private:
    const QLocale m_locale; // the default before the test
};

// The largest difference in one colour channel, with alpha left out: (200, 100, 50) and (190, 130,
// 50) are 30 apart.
int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST_F(OverviewPages, EachFamilyShowsThePictureOfItsTypeFirstAtThePlaceOfThePicture)
{
    const struct {
        uint32_t type;
        int picture;
    } cases[] = {
        {Vantor::PT_LENS_WIZARD_1_ROW_2_IMAGES, kPictureOverviewLensWizard},
        {Vantor::PT_MOSAIC_STITCHING, kPictureOverviewMosaic},
        {Vantor::PT_PANORAMA_STITCHING_1_ROW, kPictureOverviewPanorama},
        {Vantor::PT_BATCH_CROPPING, kPictureOverviewBatchCropping},
    };
    for (const auto& c : cases) {
        OpenProject(c.type);
        Show(kOverviewPage);
        CPropOvervw& page = Overview();
        EXPECT_EQ(page.GetPictureId(), c.picture) << c.type;
        EXPECT_EQ(View(*document).GetSheet()->indexOf(&page), 0);

        const QRect place = page.GetPictureRect();
        // Also keeps the sample points apart horizontally: 4 pixels from the left edge and 5 from
        // the right need some width between them.
        ASSERT_GT(place.width(), 50) << c.type;
        // The drawn picture is the bitmap at the size of its place: compare a few points.
        const QImage shown = page.grab().toImage();
        const QImage expected = LoadBitmapResource(c.picture)
                                    .toImage()
                                    .scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_FALSE(expected.isNull()) << c.picture;
        // On a scaled screen the grabbed image has more pixels than the page has units. At a ratio
        // of 2, the page point (14, 24) is read at (28, 48), while the expected picture is read in
        // page units.
        const double ratio = shown.devicePixelRatio();
        for (const QPoint at : {QPoint(place.width() / 2, place.height() / 2), QPoint(4, 4),
                                QPoint(place.width() - 5, place.height() - 5), QPoint(place.width() / 4, place.height() / 3)}) {
            const QPoint inPage = (place.topLeft() + at) * ratio;
            // The page and the test need not smooth the scaled picture alike, so a channel may
            // differ by up to 40.
            EXPECT_LE(Distance(shown.pixel(inPage), expected.pixel(at)), 40) << c.picture << " at " << at.x() << "," << at.y();
        }
    }
}

// One page goes through the cases in turn, so the last one also shows that a start already on
// display is hidden again. INT64_MAX seconds cannot be turned into a date, and then nothing
// appears although the timer is on.
TEST_F(OverviewPages, TheStartShowsOnlyWhenTheRunIsScheduledInTheUsersLongFormat)
{
    const struct {
        const char* name;
        bool timer;
        int64_t start;
        const char* locale;
        const char* month; // empty: nothing shown
    } cases[] = {
        {"not scheduled", false, kDecember2031, "en_US", ""},
        {"scheduled", true, kDecember2031, "en_US", "December"},
        {"the user's language", true, kDecember2031, "de_DE", "Dezember"},
        {"no local time", true, INT64_MAX, "en_US", ""},
    };
    Vantor::CProject& project = OpenProject(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    Show(kOverviewPage);
    CPropOvervw& page = Overview();
    for (const auto& c : cases) {
        // Set before the refresh, which is when the page writes the date. The month's full name
        // then tells the language: "December" or "Dezember".
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        project.SetTimer(c.timer);
        project.SetStartTime(c.start);
        View(*document).RefreshPages(kHintSchedule);
        const bool shown = *c.month != 0;
        EXPECT_EQ(Shown(page, kControlScheduleLabel), shown) << c.name;
        EXPECT_EQ(Shown(page, kControlScheduleText), shown) << c.name;
        if (!shown) continue;
        const QString text = GetControlText(FindControl(&page, kControlScheduleText));
        EXPECT_TRUE(text.startsWith(LoadResourceString(kStringScheduledStart))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.month))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("2031"))) << text.toStdString();
    }
    EXPECT_FALSE(document->IsModified());
}

// The image-list hint is not about the schedule, yet the page has to read the timer and the start
// again. The cropping page is stricter and keeps its folder and suffix on this hint.
TEST_F(OverviewPages, AnyChangeHintShowsTheScheduleAgain)
{
    Vantor::CProject& project = OpenProject(Vantor::PT_BATCH_CROPPING);
    Show(kOverviewPage);
    ASSERT_FALSE(Shown(Overview(), kControlScheduleText));
    project.SetTimer(true);
    project.SetStartTime(kDecember2031);
    View(*document).RefreshPages(kHintImageList);
    EXPECT_TRUE(Shown(Overview(), kControlScheduleText));
}

TEST_F(OverviewPages, TheCroppingPageShowsAndStoresFolderSuffixAndBoxes)
{
    Vantor::CProject& project = OpenProject(Vantor::PT_BATCH_CROPPING);
    project.SetOutputFolder("/pictures/out");
    project.SetFileSuffix("_cut");
    project.SetAntiAliasing(false);
    // The values were set behind the page's back, so the pages are built again to load them. The
    // page is fetched after this, as an earlier pointer could belong to the old ones.
    View(*document).RebuildPages();
    Show(kCropPage);
    CPropOptCrop& page = Crop();
    EXPECT_EQ(Edit(page, kControlOutputFolder)->text(), "/pictures/out");
    EXPECT_EQ(Edit(page, kControlFileSuffix)->text(), "_cut");
    EXPECT_FALSE(FindControlAs<QCheckBox>(&page, kControlAntiAliasing)->isChecked());
    EXPECT_FALSE(document->IsModified());

    Type(Edit(page, kControlOutputFolder), "/pictures/cropped");
    EXPECT_EQ(project.GetOutputFolder(), "/pictures/cropped");
    EXPECT_TRUE(document->IsModified());
    Type(Edit(page, kControlFileSuffix), "-small");
    EXPECT_EQ(project.GetFileSuffix(), "-small");
    FindControlAs<QCheckBox>(&page, kControlAntiAliasing)->click();
    EXPECT_TRUE(project.GetAntiAliasing());

    // No 51st character.
    Type(Edit(page, kControlFileSuffix), QString(60, QLatin1Char('x')));
    // Of the 60 characters typed, the edit takes the first 50, and the project holds the same 50.
    EXPECT_EQ(Edit(page, kControlFileSuffix)->text().size(), kFileSuffixLength);
    EXPECT_EQ(project.GetFileSuffix(), std::string(kFileSuffixLength, 'x'));
}

// A slash, a backslash and a tab make a suffix unusable, while accented letters and an empty
// suffix are accepted. The project stores the text in both cases; the page shows a bad one as
// invalid, and ValidatePages answers false with one message.
TEST_F(OverviewPages, ASuffixTheRunWouldRefuseShowsRedAndIsReportedBeforeARun)
{
    const struct {
        QString suffix;
        bool usable;
    } cases[] = {
        {QStringLiteral("_crop"), true},        {QStringLiteral(""), true},
        {QStringLiteral("a/b"), false},         {QStringLiteral("\\x"), false},
        {QStringLiteral("a\tb"), false},        {QString::fromUtf8("_\u00e9t\u00e9"), true},
    };
    Vantor::CProject& project = OpenProject(Vantor::PT_BATCH_CROPPING);
    Show(kCropPage);
    QLineEdit* suffix = Edit(Crop(), kControlFileSuffix);
    for (const auto& c : cases) {
        // The records add up over the loop, and the checks below expect exactly one or none for
        // the current suffix.
        ui.records.clear();
        // insert replaces the selection, so the suffix of the case before goes away even when the
        // new one is empty.
        suffix->selectAll();
        suffix->insert(c.suffix); // as typed or pasted
        EXPECT_EQ(project.GetFileSuffix(), c.suffix.toStdString());
        EXPECT_EQ(CDlgValidation::IsShownInvalid(suffix), !c.usable) << c.suffix.toStdString();
        EXPECT_EQ(View(*document).ValidatePages(), c.usable) << c.suffix.toStdString();
        if (c.usable) {
            EXPECT_TRUE(ui.records.empty());
            continue;
        }
        std::string message;
        // Built from the same message template with the suffix filled in, so the whole text can be
        // compared.
        Vantor::FormatMessageText(message, Vantor::kMessageBadFileSuffix, c.suffix.toStdString());
        ASSERT_EQ(ui.records.size(), 1u);
        EXPECT_EQ(ui.records[0].box.text.toStdString(), message);
    }
}

// Copying makes sense for locked flags, so the button is enabled exactly while the box is ticked,
// in both directions.
TEST_F(OverviewPages, TheCopyButtonFollowsTheFlagLock)
{
    Vantor::CProject& project = OpenProject(Vantor::PT_BATCH_CROPPING);
    ASSERT_FALSE(project.GetLockFlags());
    Show(kCropPage);
    auto* lock = FindControlAs<QCheckBox>(&Crop(), kControlLockFlags);
    QWidget* copy = FindControl(&Crop(), kControlCopyCropFlags);
    EXPECT_FALSE(copy->isEnabled());
    lock->click();
    EXPECT_TRUE(project.GetLockFlags());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(document->IsModified());
    lock->click();
    EXPECT_FALSE(project.GetLockFlags());
    EXPECT_FALSE(copy->isEnabled());

    // Restoring the defaults puts the page's values back as well.
    project.SetLockFlags(true);
    // Set without a hint, so the page still shows the unlocked state and the old suffix when the
    // reset is clicked.
    project.SetFileSuffix("/bad");
    FindControlAs<QPushButton>(&Crop(), kControlRestoreDefaults)->click();
    // Compared with the project rather than with fixed values: whatever the defaults are, the page
    // has to show them.
    EXPECT_EQ(lock->isChecked(), project.GetLockFlags());
    EXPECT_EQ(copy->isEnabled(), project.GetLockFlags());
    EXPECT_EQ(Edit(Crop(), kControlFileSuffix)->text().toStdString(), project.GetFileSuffix());
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(Edit(Crop(), kControlFileSuffix)));
}

// The edits may hold text the user is working on, so an unrelated hint leaves them alone. The
// folder hint loads both, the suffix as well as the folder.
TEST_F(OverviewPages, OnlyTheFolderHintLoadsFolderAndSuffixAgain)
{
    Vantor::CProject& project = OpenProject(Vantor::PT_BATCH_CROPPING);
    Show(kCropPage);
    project.SetOutputFolder("/elsewhere");
    project.SetFileSuffix("_new");
    View(*document).RefreshPages(kHintImageList);
    EXPECT_EQ(Edit(Crop(), kControlOutputFolder)->text(), "");
    View(*document).RefreshPages(kHintOutputFolder);
    EXPECT_EQ(Edit(Crop(), kControlOutputFolder)->text(), "/elsewhere");
    EXPECT_EQ(Edit(Crop(), kControlFileSuffix)->text(), "_new");

    // The folder button: the frame asks for the folder, stores it and sends the hint.
    SImageListDialogs dialogs;
    std::string offered;
    // The folder goes in as the current one and comes out as the chosen one, and true means that a
    // choice was made. The test keeps what was offered to see that the dialog starts from the
    // project's folder.
    dialogs.resultFolder = [&](std::string& folder) {
        offered = folder;
        folder = "/chosen/folder";
        return true;
    };
    frame->SetImageListDialogs(std::move(dialogs));
    document->SetModifiedFlag(false);
    FindControlAs<QPushButton>(&Crop(), kControlChooseFolder)->click();
    EXPECT_EQ(offered, "/elsewhere");
    EXPECT_EQ(project.GetOutputFolder(), "/chosen/folder");
    EXPECT_EQ(Edit(Crop(), kControlOutputFolder)->text(), "/chosen/folder");
    EXPECT_TRUE(document->IsModified());
}

// Heights run from the bottom, so a flag keeps its distance from the top when its y grows by the
// difference in height. At y 20 in an image 100 high it is 80 below the top; in one 150 high that
// is y 70.
TEST_F(OverviewPages, TheCopyButtonMovesTheFirstImagesCornerFlagsKeepingTheirDistanceFromTheTop)
{
    Vantor::CProject& project = OpenProject(Vantor::PT_BATCH_CROPPING);
    // The first image is the source. The second is 50 higher; the third is 40 lower and 100
    // narrower, so flags can fall outside it.
    const CIntPoint sizes[] = {{400, 100}, {400, 150}, {300, 60}};
    std::vector<Vantor::CImageListEntry> entries;
    for (uint32_t i = 0; i < 3; ++i) {
        entries.emplace_back("/photos/" + std::to_string(i) + ".jpg",
                             Vantor::CImageNumber(Vantor::EImageNumberKind::Number, 0, i), Vantor::kNoImageSerial);
        entries.back().originalWidth = sizes[i].x;
        entries.back().originalHeight = sizes[i].y;
    }
    Vantor::CError report;
    ASSERT_TRUE(project.SetImages(entries, report));
    // Searches anew at each call and gives null while the flag has no location in that image.
    auto location = [&](int32_t index, uint32_t flag) {
        const Vantor::CImage& image = *project.GetImage(index);
        return project.GetFlags().FindLocation(Vantor::CFlagID(image.GetImageNumber(), flag), image.GetSerialNumber());
    };
    // Puts the four corner flags of the three images at (1, 1), adding a location where there is
    // none, so a flag that was not moved can be recognised afterwards.
    for (int32_t i = 0; i < 3; ++i) {
        for (uint32_t flag = 0; flag < 4; ++flag) {
            Vantor::CImage& image = *project.GetImage(i);
            if (!location(i, flag))
                project.GetFlags()
                    .GetOrAddFlag(Vantor::CFlagID(image.GetImageNumber(), flag))
                    ->AddLocation(image.GetSerialNumber(), {1, 1});
            location(i, flag)->SetPosition({1, 1}, 0);
        }
    }
    location(0, 0)->SetPosition({10, 20}, 0);
    location(0, 1)->SetPosition({350, 20}, 0);
    location(0, 3)->SetPosition({350, 90}, 0);
    // Without the lock the button is disabled and its click does nothing. It is set before the
    // rebuild, so the page loads it.
    project.SetLockFlags(true);
    View(*document).RebuildPages();
    Show(kCropPage);
    document->SetModifiedFlag(false);

    FindControlAs<QPushButton>(&Crop(), kControlCopyCropFlags)->click();

    // In the third image y 20 becomes -20 and is held at 0, y 90 becomes 50, and x 350 is held at
    // the width of 300. Flag 2 is expected to stay where it was: shifted like the others, it would
    // be at y 51 in the second image.
    const struct {
        int32_t image;
        uint32_t flag;
        CDoublePoint at;
    } expected[] = {
        {1, 0, {10, 70}}, {1, 1, {350, 70}}, {1, 2, {1, 1}}, {1, 3, {350, 140}}, // 50 higher
        {2, 0, {10, 0}},  {2, 1, {300, 0}},  {2, 2, {1, 1}}, {2, 3, {300, 50}},  // clamped
    };
    for (const auto& e : expected) {
        const Vantor::CFlagLocation* at = location(e.image, e.flag);
        ASSERT_NE(at, nullptr);
        EXPECT_DOUBLE_EQ(at->GetX(), e.at.x) << e.image << "/" << e.flag;
        EXPECT_DOUBLE_EQ(at->GetY(), e.at.y) << e.image << "/" << e.flag;
    }
    EXPECT_TRUE(document->IsModified());
}

} // namespace
