// The preferences offscreen on figures and disks of the test's own: the memory share and its red
// texts, the scratch folder combos and the estimate, the inverted question switches, and when the
// sheet tells that the settings take effect at the next start.
#include "app/pages/PrefOptOut.h"
#include "app/pages/Preferences.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/OptOutMessageBox.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/project/Application.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace PrefMemoryControl;
using namespace PrefScratchControl;
using namespace PrefOptOutControl;

// Formats the message text through the same CMessageText lookup that the expected values rely on,
// so the tests compare with the resource wording instead of a copy of it. Missing arguments are
// fine for texts without placeholders.
template <class... A>
QString Message(int32_t id, const A&... args)
{
    return QString::fromStdString(Vantor::CMessageText(id, args...).GetString());
}

// Reads a label or field through its control id on the page, so a test depends on ids and not on
// the page's layout.
QString Shown(const QWidget& page, int id)
{
    return GetControlText(FindControl(&page, id));
}

bool Red(const QWidget& page, int id)
{
    return HasRedText(FindControl(&page, id));
}

// Paths of a combo's entries, in order ("" for none).
std::vector<std::string> Entries(const QWidget& page, int id)
{
    std::vector<std::string> paths;
    const auto* combo = FindControlAs<QComboBox>(&page, id);
    for (int i = 0; i < combo->count(); ++i) paths.push_back(combo->itemData(i).toString().toStdString());
    return paths;
}

// Selects by the stored path, not by the visible text, because the default and the empty entry
// show resource strings. An empty path picks the "none" entry. The ASSERT leaves only this helper:
// on a missing folder the calling test records a failure and goes on with the old selection.
void Choose(QWidget& page, int id, const std::string& path)
{
    auto* combo = FindControlAs<QComboBox>(&page, id);
    const int index = combo->findData(QString::fromStdString(path));
    ASSERT_GE(index, 0) << path;
    combo->setCurrentIndex(index);
}

// Builds a writable ext4 mount. The minor number goes into both the device number and the source,
// so Mount(2, ...) is 8:2 on /dev/sda2 and entries with different minors count as different
// devices.
Platform::SMountEntry Mount(uint32_t minor, const std::string& point)
{
    Platform::SMountEntry mount;
    mount.major = 8;
    mount.minor = minor;
    mount.root = "/";
    mount.mountPoint = point;
    mount.fsType = "ext4";
    mount.source = "/dev/sda" + std::to_string(minor);
    mount.mountOptions = {"rw"};
    mount.superOptions = {"rw"};
    return mount;
}

// Puts known memory figures, mounts and free space under the pages while the configuration stays
// that of the application singleton. Since that object outlives each test, the fixture saves the
// share and the scratch folders, sets its own start values and writes the old ones back at the
// end. Tests may change figures, but must do so before they build a page from them.
class PreferencesTest : public ::testing::Test {
protected:
    // The mount probe reads the mounts member at each call, so it follows later changes to that
    // list. The member initialisers have already saved the old share and folders when this body
    // runs, which is why the body may overwrite them.
    PreferencesTest()
        : m_scope(ui), m_probes({[this] { return mounts; }, nullptr, [](const std::string&) { return true; }})
    {
        figures.physicalMB = 4000;
        figures.usableMB = 1001;
        figures.addressSpaceMB = 134217728;
        figures.committedMB = 100;
        figures.memoryAndSwapMB = 6000;
        figures.freeMemoryMB = 3000;
        // With 1001 MB usable, the least buffer of 200 MB lies just below 20 percent, while the
        // default share of 70 gives 701 MB. The start share of 50 sits between both bounds, so
        // nothing is red at first.
        figures.minimumBufferMB = 200;
        figures.systemReserveMB = 800;
        figures.defaultPercentage = 70;
        config.SetImageBufferPercentage(50);
        // Runs with the probe override already in place, so the selection sees the fixture's
        // mounts.
        config.SetScratchDisks(Vantor::SelectScratchDisks({defaultPath}));
    }
    // The switches are deleted, not put back, so the next test finds nothing stored. The body runs
    // before the members are destroyed, so the folders are restored while the probes are still
    // overridden.
    ~PreferencesTest() override
    {
        for (const char* name : {"CheckHardwareAtStartup", "CheckPhysicalMemoryAtStartup", "SendBugReport",
                                 "CheckDisplayAtStartup", "CheckSaveLargesImagesAsNonTiff",
                                 "WarnIfResultingImageCouldNotBeRead", "SaveUnsentBugReport"})
            Forget(name);
        config.SetImageBufferPercentage(m_percentage);
        config.SetScratchDisks(m_scratchDisks);
    }

    // The free space function looks the folder up in freeMB when it is called and reports 0 MB for
    // a folder that is not listed. It holds a pointer to the fixture and must not be used after
    // the test ends.
    SPreferenceFacts Facts() const
    {
        return {figures, [this](const std::string& folder) {
                    const auto found = freeMB.find(folder);
                    return found == freeMB.end() ? 0u : found->second;
                }};
    }
    // The result is unsigned, so the default of -1 for a missing value comes back as 4294967295. A
    // switch that was never written therefore matches neither 0u nor 1u in the checks.
    uint32_t Stored(const char* name, int32_t missing = -1)
    {
        return config.GetStore().ReadInt(Vantor::kConfigCurrentUser, kOptOutSection, name, missing);
    }
    void Store(const char* name, int32_t value)
    {
        config.GetStore().WriteInt(Vantor::kConfigCurrentUser, kOptOutSection, name, value);
    }
    void Forget(const char* name) { config.GetStore().DeleteValue(Vantor::kConfigCurrentUser, kOptOutSection, name); }

    CRecordingUserInterface ui;
    Vantor::CApplication& app = Vantor::CApplication::GetInstance();
    Vantor::CApplicationConfiguration& config = app.GetConfiguration();
    // Must stay declared before mounts and freeMB, whose initialisers use it.
    const std::string defaultPath = Vantor::GetDefaultScratchDisk().folderPath;
    std::vector<Platform::SMountEntry> mounts = {Mount(1, defaultPath), Mount(2, "/mnt/Data"), Mount(3, "/mnt/data"),
                                                 Mount(4, "/media/usb")};
    // Covers the distinctions the scratch tests need: little space, none at all in a folder whose
    // name differs only in case from its neighbour, and plenty.
    std::map<std::string, uint32_t> freeMB = {{defaultPath, 100}, {"/mnt/Data", 300}, {"/mnt/data", 0},
                                              {"/media/usb", 170000}};
    SMemoryFigures figures;

private:
    CUserInterfaceScope m_scope;
    // Read while the members are being initialised, before the constructor body sets 50. Moving
    // this into the body after that call would save the test's own value.
    uint32_t m_percentage = config.GetImageBufferPercentage();
    std::vector<Vantor::CScratchDisk> m_scratchDisks = config.GetScratchDisks();
    Vantor::CScratchDiskProbeOverride m_probes;
};

// Each row acts on a fresh page that starts at 50 percent and then follows the share through the
// page, the field and the configuration.
TEST_F(PreferencesTest, TheMemoryShareMakesTheImageMemoryAndStaysWithinItsBounds)
{
    const struct {
        const char* name;
        std::function<void(QWidget&)> act;
        uint32_t percentage;
        QString buffer;
        // The share is red above the default of 70, the minimum note when the buffer is below 200
        // MB, and the buffer in either case. At 15 percent the buffer is (1001 x 15 + 50) / 100 =
        // 150 MB, so buffer and minimum note are red while the share is not.
        bool bufferRed, shareRed, minimumRed;
    } cases[] = {
        {"as stored", [](QWidget&) {}, 50, "501 MB", false, false, false}, // (1001 x 50 + 50) / 100
        {"below the least memory", [](QWidget& p) { QTest::keyClicks(FindControl(&p, kPercentage), "15"); }, 15,
         "150 MB", true, false, true},
        {"above the default", [](QWidget& p) { QTest::keyClicks(FindControl(&p, kPercentage), "90"); }, 90, "901 MB",
         true, true, false},
        {"typed 0", [](QWidget& p) { QTest::keyClicks(FindControl(&p, kPercentage), "0"); }, 10, "100 MB", true,
         false, true},
        {"typed 900", [](QWidget& p) { QTest::keyClicks(FindControl(&p, kPercentage), "900"); }, 100, "1001 MB", true,
         true, false},
        {"up at 99 stops at 100",
         [](QWidget& p) {
             QTest::keyClicks(FindControl(&p, kPercentage), "99");
             // The first click reaches 100, and the other two must leave it there.
             for (int i = 0; i < 3; ++i) FindControlAs<CUpDownCtrl>(&p, kPercentageArrows)->UpButton()->click();
         },
         100, "1001 MB", true, true, false},
        {"down at 11 stops at 10",
         [](QWidget& p) {
             QTest::keyClicks(FindControl(&p, kPercentage), "11");
             // The first click reaches 10, and the other two must not go below it.
             for (int i = 0; i < 3; ++i) FindControlAs<CUpDownCtrl>(&p, kPercentageArrows)->DownButton()->click();
         },
         10, "100 MB", true, false, true},
        {"default button", [](QWidget& p) { FindControlAs<QAbstractButton>(&p, kDefaultButton)->click(); }, 70,
         "701 MB", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPrefMemory page(config, figures);
        // With the old text selected, typed digits replace "50" instead of being added to it.
        FindControlAs<QLineEdit>(&page, kPercentage)->selectAll();
        c.act(page);
        // These checks come before the edit is finished: a typed 0 already counts as 10 and a
        // typed 900 as 100, even though the field itself is only checked for the corrected number
        // further down.
        EXPECT_EQ(page.GetPercentage(), c.percentage);
        EXPECT_EQ(Shown(page, kImageBuffer), c.buffer);
        EXPECT_EQ(Red(page, kImageBuffer), c.bufferRed);
        EXPECT_EQ(Red(page, kPercentage), c.shareRed);
        EXPECT_EQ(Red(page, kDefaultNote), c.shareRed);
        EXPECT_EQ(Red(page, kMinimumNote), c.minimumRed);
        // Offscreen typing does not leave the field, so the signal is raised by hand. After it the
        // field must show the bounded share, for example "10" where 0 was typed.
        emit FindControlAs<QLineEdit>(&page, kPercentage)->editingFinished();
        EXPECT_EQ(Shown(page, kPercentage), QString::number(c.percentage));
        page.OnApply();
        EXPECT_EQ(config.GetImageBufferPercentage(), c.percentage);
        // Only a share other than the stored 50 counts as a change, so applying an untouched page
        // reports none.
        EXPECT_EQ(page.HasChangedStartSettings(), c.percentage != 50);
        // The next row's page is built from this configuration and its comparison with 50 relies
        // on it.
        config.SetImageBufferPercentage(50);
    }
}

// The first three rows each miss one limit by a single megabyte while the other two are just met,
// so each red text is tied to its own figure.
TEST_F(PreferencesTest, TheMemoryFiguresAreShownAndTheMachineIsShortWhileTheShareDoesNotFit)
{
    // At 50 percent the image memory is 501 MB: with the reserve 1301 MB of memory and swap and, with
    // the 100 MB mapped already, 1401 MB of address space; the least image memory with the reserve,
    // 1000 MB, must be free.
    const struct {
        uint64_t totalMB, freeMB, addressSpaceMB;
        const char* share; // typed, or nullptr to keep 50
        // The wanted size is the image memory plus the 800 MB reserve. At 49 percent that is 490 +
        // 800 = 1290 MB, and with the 100 MB already mapped exactly the 1390 MB of address space
        // in that row; at 100 percent it is 1001 + 800 = 1801 MB.
        uint64_t wantedMB;
        bool memoryShort, addressSpaceShort, freeShort;
    } cases[] = {
        {1300, 1000, 1401, nullptr, 1301, true, false, false},
        {1301, 999, 1401, nullptr, 1301, false, false, true},
        {1301, 1000, 1400, nullptr, 1301, false, true, false},
        {1300, 1000, 1390, "49", 1290, false, false, false}, // a smaller share fits
        {6000, 3000, 134217728, "100", 1801, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.totalMB) + " MB, " + std::to_string(c.freeMB) + " MB free, " +
                     std::to_string(c.addressSpaceMB) + " MB of address space, share " + (c.share ? c.share : "50"));
        // The figures have to be set before the page is constructed from them.
        figures.memoryAndSwapMB = c.totalMB;
        figures.freeMemoryMB = c.freeMB;
        figures.addressSpaceMB = c.addressSpaceMB;
        CPrefMemory page(config, figures);
        if (c.share) {
            FindControlAs<QLineEdit>(&page, kPercentage)->selectAll();
            QTest::keyClicks(FindControl(&page, kPercentage), c.share);
        }
        EXPECT_EQ(Shown(page, kPhysical), "4000 MB");
        EXPECT_EQ(Shown(page, kUsable), "1001 MB");
        EXPECT_EQ(Shown(page, kPageFile), Message(kMessageMegabytes, c.totalMB));
        EXPECT_EQ(Shown(page, kFreePageFile), Message(kMessageMegabytes, c.freeMB));
        EXPECT_EQ(Shown(page, kDefaultNote), Message(kMessageDefaultShare, 70));
        EXPECT_EQ(Shown(page, kMinimumNote), Message(kMessageLeastImageMemory, 200));
        EXPECT_EQ(Shown(page, kPageFileNote), Message(kMessageWantedPageFile, c.wantedMB));
        EXPECT_EQ(Red(page, kPageFile), c.memoryShort);
        EXPECT_EQ(Red(page, kUsable), c.addressSpaceShort);
        // The note on the wanted size turns red for either shortage, whereas the total and the
        // usable memory each answer for one of them.
        EXPECT_EQ(Red(page, kPageFileNote), c.memoryShort || c.addressSpaceShort);
        // Free memory is measured against the least image memory, not the chosen one: 200 + 800 =
        // 1000 MB, so 999 MB free is short even though the total suffices.
        EXPECT_EQ(Red(page, kFreePageFile), c.freeShort);
    }
}

TEST_F(PreferencesTest, AFolderChosenInOneComboIsNotOfferedByTheOthers)
{
    CPrefScratchDisk page(config, Facts().freeSpaceMB);
    const std::string none;
    // The first combo has no empty entry, since one scratch folder is needed at the least. The
    // default folder is missing from the second because the first holds it.
    EXPECT_EQ(Entries(page, kFirst), (std::vector<std::string>{defaultPath, "/mnt/Data", "/mnt/data", "/media/usb"}));
    EXPECT_EQ(Entries(page, kSecond), (std::vector<std::string>{none, "/mnt/Data", "/mnt/data", "/media/usb"}));
    EXPECT_EQ(FindControlAs<QComboBox>(&page, kFirst)->itemText(0), LoadResourceString(kMessageDefaultScratchFolder));
    EXPECT_EQ(FindControlAs<QComboBox>(&page, kSecond)->itemText(0), LoadResourceString(kMessageNoScratchFolder));

    Choose(page, kFirst, "/mnt/Data");
    // Possible only after the first combo has given up the default folder; in the opposite order
    // the second combo would not offer it and Choose would fail.
    Choose(page, kSecond, defaultPath);
    EXPECT_EQ(Entries(page, kFirst), (std::vector<std::string>{"/mnt/Data", "/mnt/data", "/media/usb"}));
    EXPECT_EQ(Entries(page, kSecond), (std::vector<std::string>{none, defaultPath, "/mnt/data", "/media/usb"}));
    EXPECT_EQ(Entries(page, kThird), (std::vector<std::string>{none, "/mnt/data", "/media/usb"}))
        << "a name differing only in case is another folder";
    // An unused combo keeps its place as an empty path here, while the stored list checked below
    // leaves it out.
    EXPECT_EQ(page.GetChosenFolders(), (std::vector<std::string>{"/mnt/Data", defaultPath, none}));
    EXPECT_EQ(FindControlAs<QComboBox>(&page, kFirst)->currentText(), "/mnt/Data");

    page.OnApply();
    std::vector<std::string> stored;
    for (const Vantor::CScratchDisk& disk : config.GetScratchDisks()) stored.push_back(disk.folderPath);
    EXPECT_EQ(stored, (std::vector<std::string>{"/mnt/Data", defaultPath}));
    EXPECT_TRUE(page.HasChangedStartSettings());
}

TEST_F(PreferencesTest, TheFreeSpaceGivesTheEstimateAndTheWarning)
{
    const struct {
        // An empty first entry means that the combo is left on the default folder, as it has no
        // empty entry to choose. For the second and third it selects "none".
        std::vector<std::string> chosen; // first, second, third
        // A chosen folder with 0 MB free shows a blank text, just like no folder, and adds nothing
        // to the total: "/mnt/Data" with "/mnt/data" still gives 300 MB.
        std::vector<QString> free;
        uint64_t total;
        // Whole megabytes, rounded down: 400 / 17 gives 23. For 170400 MB the quotient of 10023
        // exceeds the cap of 9536, so the last row shows the cap.
        uint64_t estimate;
        bool low;
    } cases[] = {
        {{"", "", ""}, {"100 MB", "", ""}, 100, 5, true}, // the default folder alone
        {{"/mnt/Data", "/mnt/data", ""}, {"300 MB", "", ""}, 300, 17, true},
        {{"/mnt/Data", "", "/mnt/data"}, {"300 MB", "", ""}, 300, 17, true},
        {{"/mnt/Data", "", ""}, {"300 MB", "", ""}, 300, 17, true},
        {{"/mnt/Data", defaultPath, ""}, {"300 MB", "100 MB", ""}, 400, 23, true},
        {{"/mnt/Data", defaultPath, "/media/usb"}, {"300 MB", "100 MB", "170000 MB"}, 170400, 9536, false},
    };
    freeMB[defaultPath] = 100;
    for (const auto& c : cases) {
        // Nothing is applied in this loop, so every page starts again from the default folder set
        // by the fixture.
        CPrefScratchDisk page(config, Facts().freeSpaceMB);
        if (!c.chosen[0].empty()) Choose(page, kFirst, c.chosen[0]);
        Choose(page, kSecond, c.chosen[1]);
        Choose(page, kThird, c.chosen[2]);
        SCOPED_TRACE(c.total);
        EXPECT_EQ(Shown(page, kFirstFree), c.free[0]);
        EXPECT_EQ(Shown(page, kSecondFree), c.free[1]);
        EXPECT_EQ(Shown(page, kThirdFree), c.free[2]);
        EXPECT_EQ(Shown(page, kTotalFree), Message(kMessageMegabytes, c.total));
        // min(total / 17, 100000 x 100000 / 2^20)
        EXPECT_EQ(Shown(page, kEstimate), Message(kMessageLargestPanorama, c.estimate));
        EXPECT_EQ(page.IsLowOnSpace(), c.low);
        EXPECT_EQ(Red(page, kWarning), c.low);
    }
}

// A ticked box stands for a stored 0. With nothing stored the answer depends on the switch: the
// hardware and display boxes start ticked, the one for large images in other formats than TIFF
// does not.
TEST_F(PreferencesTest, TheBoxesShowTheInverseOfTheStoredSwitches)
{
    const struct {
        const char* name;
        int box;
        int32_t stored; // -1: nothing stored
        bool ticked;
    } cases[] = {
        {"CheckHardwareAtStartup", kCheckHardware, -1, true},
        {"CheckHardwareAtStartup", kCheckHardware, 1, false},
        {"CheckPhysicalMemoryAtStartup", kCheckPhysicalMemory, 0, true},
        {"SendBugReport", kSendBugReport, 1, false},
        {"CheckDisplayAtStartup", kCheckDisplay, -1, true},
        {"CheckSaveLargesImagesAsNonTiff", kCheckLargeNonTiff, -1, false},
        {"CheckSaveLargesImagesAsNonTiff", kCheckLargeNonTiff, 0, true},
        {"WarnIfResultingImageCouldNotBeRead", kWarnUnreadable, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
        if (c.stored < 0) Forget(c.name);
        else Store(c.name, c.stored);
        // This switch is none of the boxes under test; it is set so that the check at the end can
        // show that applying the page leaves it alone.
        Store("SaveUnsentBugReport", 1);
        CPrefOptOut page(config.GetStore());
        auto* box = FindControlAs<QCheckBox>(&page, c.box);
        EXPECT_EQ(box->isChecked(), c.ticked);
        page.OnApply();
        // Applying an untouched page also writes a value where none was stored, so a missing
        // hardware switch becomes an explicit 0.
        EXPECT_EQ(Stored(c.name), c.ticked ? 0u : 1u);
        // One click inverts the box, and the second apply must then store the opposite number.
        box->click();
        page.OnApply();
        EXPECT_EQ(Stored(c.name), c.ticked ? 1u : 0u);
        EXPECT_EQ(Stored("SaveUnsentBugReport"), 1u);
    }
}

// Runs the whole sheet through ShowPreferences, with a scripted user in place of the modal dialog,
// and counts what was shown afterwards.
TEST_F(PreferencesTest, TheNextStartIsToldOnlyAfterAMemoryOrScratchChange)
{
    using Act = std::function<void(QDialog&)>;
    const auto typeShare = [](QDialog& d) {
        auto* edit = FindControlAs<QLineEdit>(&d, kPercentage);
        edit->selectAll();
        QTest::keyClicks(edit, "60");
    };
    // Returns an action that keeps its own copy of the id, so it stays valid after the call that
    // made it.
    const auto click = [](int id) { return [id](QDialog& d) { FindControlAs<QAbstractButton>(&d, id)->click(); }; };
    const struct {
        const char* name;
        std::vector<Act> acts;
        bool applyEnabled; // after the acts
        int end;           // the button that ends the sheet
        // What was applied decides, not how the sheet ends: a share applied before Cancel is still
        // told, while one that is only typed and then cancelled is not.
        bool told;
    } cases[] = {
        {"OK unchanged", {}, false, 1, false},
        {"memory share and OK", {typeShare}, true, 1, true},
        {"memory share and Cancel", {typeShare}, true, 2, false},
        {"memory share applied, then Cancel", {typeShare, click(kControlApply)}, false, 2, true},
        {"scratch folder and OK", {[](QDialog& d) { Choose(d, kSecond, "/media/usb"); }}, true, 1, true},
        {"a question box and OK", {click(kCheckHardware)}, true, 1, false},
        {"a check box that lights no Apply", {click(kCheckDisplay)}, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.records.clear();
        config.SetImageBufferPercentage(50);
        config.SetScratchDisks(Vantor::SelectScratchDisks({defaultPath}));
        // Queued before the sheet is opened and run in its place by the recording interface. It
        // may hold the row by reference because ShowPreferences uses it up within the same pass of
        // the loop.
        ui.dialogAnswers.push_back([&c](QDialog& sheet) {
            EXPECT_EQ(sheet.windowTitle(), LoadResourceString(kMessagePreferencesTitle));
            EXPECT_EQ(static_cast<CPreferencesSheet&>(sheet).GetTabs()->count(), 3);
            EXPECT_FALSE(FindControl(&sheet, kControlApply)->isEnabled());
            for (const Act& act : c.acts) act(sheet);
            EXPECT_EQ(FindControl(&sheet, kControlApply)->isEnabled(), c.applyEnabled);
            FindControlAs<QAbstractButton>(&sheet, c.end)->click();
            // The click on the end button must already have closed the dialog, since its result is
            // handed back as the answer.
            return sheet.result();
        });
        ShowPreferences(app, Facts());
        // The sheet is the first record and the notice, if there is one, the second. The size is
        // asserted because the lines below index into the list.
        ASSERT_EQ(ui.records.size(), c.told ? 2u : 1u);
        EXPECT_TRUE(ui.records[0].dialog);
        if (c.told) {
            EXPECT_EQ(ui.records[1].box.text, Message(kMessageTakesEffectAtNextStart));
        }
    }
}

} // namespace
