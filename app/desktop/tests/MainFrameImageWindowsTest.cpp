/*
 * Drives a frame window through opening, grouping, tiling, activating and closing image windows,
 * using fake windows that record what is asked of them. The fixture gives the frame a factory; a
 * request for an image that has no window yet ends there, and the new fake goes into the fixture's
 * own list and through an optional hook before the frame receives it. The tests then read the
 * frame's list, the window geometry and the fakes' counters. A fake outlives its destroyed window,
 * so its counters can still be read. Tables of cases share one frame, so a case must leave no
 * image window open for the next.
 */
#include "FakeImageWindow.h"
#include "FrameTesting.h"

#include "app/desktop/HtmlPreviewDocTemplate.h"
#include "app/desktop/ImageWindowLayout.h"
#include "app/services/DlgOptOutMessage.h"
#include "engine/foundation/Exception.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Application.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <map>
#include <new>
#include <stdexcept>

using namespace FrameTesting;
using Vantor::CImageNumber;
using Vantor::CSmartPtr;

namespace {

// The tests send these numbers through the frame's command router, so they have to match the
// numbers the frame handles.
constexpr int kFullRun = 32806, kArrangeImageWindows = 32781, kTileWindows = 57651;
constexpr int kFirstGroup = 32804, kPreviousGroup = 32803, kNextGroup = 32805;
constexpr int kToggleMarkerDropMode = 32794, kZoomInAll = 32792;

class ImageWindows : public CFrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        frame->SetImageWindows(frame.get());
        // The frame gets a bare pointer: the window belongs to the fixture's list, which keeps it
        // until the test object goes.
        frame->SetImageWindowFactory([this]() -> IImageWindow* { return &NewWindow(); });
        // The frame needs a size and has to be shown, because Layout skips windows that are not
        // visible and the tiling test measures the area's viewport.
        frame->resize(1600, 1200);
        frame->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // A run still going is stopped first, since a finished run opens a result window and could
        // do so during the clean-up.
        if (frame && !frame->IsGone()) frame->StopExecution();
        // Windows go before the frame because each fake was built with a reference to it. A fake
        // without a frame window has been destroyed already and is passed over.
        for (auto& window : made)
            if (window->GetFrameWindow()) window->DestroyWindow();
        frame.reset();
    }

    CFakeImageWindow& NewWindow()
    {
        made.push_back(std::make_unique<CFakeImageWindow>(*frame));
        // The hook runs after the window has joined the list, so made.size() has grown before any
        // load starts; the busy test relies on that. The list holds pointers, so the returned
        // reference survives its growth.
        if (prepare) prepare(*made.back());
        return *made.back();
    }

    // A project whose images fill the grid row by row ("A1", "A2", ... "B1", ...), open in the
    // frame; a one-column panorama numbers its images along the row.
    CScriptedProject& OpenGrid(uint32_t rows, uint32_t columns, int32_t subtype = Vantor::kSubtypeOneRow,
                               bool withChildFrame = false)
    {
        // This counted pointer ends with the function, so the reference returned below is good
        // only while the opened document keeps the project.
        auto project = Vantor::MakeCounted<CScriptedProject>();
        project->subtype = subtype;
        std::vector<Vantor::CImageListEntry> entries;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c) {
                const CImageNumber number(r, c);
                // The image index is r * columns + c, so B2 of a 3 by 3 grid has index 4. The
                // entries carry no serial number, which is why the tests ask the project for it.
                entries.emplace_back(std::string("/photos/") + number.GetText() + ".jpg", number, Vantor::kNoImageSerial);
            }
        Vantor::CError report;
        EXPECT_TRUE(project->SetImages(entries, report));
        OpenProject(project.Get(), withChildFrame);
        return *project;
    }
    // Every image holds a bitmap already (a run loads nothing).
    static void GiveBitmaps(CScriptedProject& project)
    {
        for (int32_t i = 0; i < project.GetImageCount(); ++i) {
            Vantor::CError errors;
            project.GetImage(i)->SetBitmap(
                Vantor::CMultiResolutionBitmap::Create({64, 64}, Vantor::kPixelGrey8, 0, nullptr, errors).Get());
        }
    }
    // Every test window goes; the project document is no longer active.
    void CloseAll()
    {
        // Fakes closed in earlier cases are still in the list; only those that have a frame window
        // are destroyed.
        for (auto& window : made)
            if (window->GetFrameWindow()) window->DestroyWindow();
        frame->SetActiveProjectDocument(nullptr);
    }

    static CFakeImageWindow* Fake(IImageWindow* window) { return static_cast<CFakeImageWindow*>(window); }
    CFakeImageWindow* Open(int32_t index, int flags = 0)
    {
        return Fake(frame->OpenImageWindowByIndex(index, flags, nullptr, nullptr));
    }
    // The titles of the frame's list, oldest first.
    std::vector<QString> Listed() const
    {
        std::vector<QString> titles;
        for (IImageWindow* window : frame->GetImageDocs()) titles.push_back(Fake(window)->Title());
        return titles;
    }
    // The windows on show as they are laid out: rows from the top, each from the left.
    QString Layout() const
    {
        // Ordered maps do the sorting, first by y and then by x. Four windows in two rows read "A1
        // A2 / B1 B2". Windows share a row only if their y is exactly equal, and of two at the
        // same position only the later in the list would appear.
        std::map<int, std::map<int, QString>> rows;
        for (IImageWindow* window : frame->GetImageDocs())
            if (const QMdiSubWindow* sub = window->GetFrameWindow(); sub && !sub->isMinimized() && sub->isVisible())
                rows[sub->y()][sub->x()] = Fake(window)->Title();
        QStringList lines;
        for (const auto& [y, row] : rows) {
            QStringList texts;
            for (const auto& [x, title] : row) texts << title;
            lines << texts.join(' ');
        }
        return lines.join(QStringLiteral(" / "));
    }

    // Called for each new window before the frame receives it. A test whose hook captures locals
    // resets it before they go out of scope.
    std::function<void(CFakeImageWindow&)> prepare;
    std::vector<std::unique_ptr<CFakeImageWindow>> made;
};

} // namespace

TEST_F(ImageWindows, ASecondRequestRestoresAndActivatesTheOpenWindowAndLoadsNothing)
{
    OpenGrid(1, 3);
    CFakeImageWindow* first = Open(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->markerRebuilds, 1);
    ASSERT_NE(Open(1), nullptr);
    // A1 is now minimised and A2 was opened after it, so the second request has to restore the
    // window as well as activate it.
    first->GetFrameWindow()->showMinimized();

    EXPECT_EQ(Open(0), first);
    EXPECT_EQ(first->loads, 1);
    EXPECT_EQ(made.size(), 2u);
    EXPECT_FALSE(first->GetFrameWindow()->isMinimized());
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), first->GetFrameWindow());
    EXPECT_TRUE(frame->IsImageWindowActive());
    EXPECT_EQ(Listed(), (std::vector<QString>{"A1", "A2"}));
}

TEST_F(ImageWindows, ARequestWhileBusyWaitsForTheLoadUnlessItMayOpenAtOnce)
{
    const struct {
        const char* name;
        int flags;
        bool bitmapHeld;
        std::vector<QString> listed; // oldest first
    } cases[] = {
        {"queued", 0, false, {"A1", "A2"}},
        {"flag 4", kImageWindowWhileBusy, false, {"A2", "A1"}},
        {"image already loaded", 0, true, {"A2", "A1"}},
    };
    for (const auto& c : cases) {
        CScriptedProject& project = OpenGrid(1, 2);
        if (c.bitmapHeld) GiveBitmaps(project);
        bool requested = false;
        bool loadedDuringRequest = false;
        prepare = [&](CFakeImageWindow& window) {
            // The request for A2 is made from inside the load of A1, the moment at which the frame
            // is busy.
            window.load = [&](Vantor::CError&) {
                // The hook gives A2's window this same load, so without the flag A2 would request
                // itself again.
                if (requested) return true;
                requested = true;
                EXPECT_TRUE(frame->IsBusy()) << c.name;
                const size_t before = made.size();
                // A request that has to wait returns null; one that may open at once, by flag 4 or
                // because the image has its bitmap, returns the window.
                EXPECT_EQ(frame->OpenImageWindow(project.GetImage(1)->GetSerialNumber(), c.flags, nullptr, nullptr) !=
                              nullptr,
                          c.flags != 0 || c.bitmapHeld)
                    << c.name;
                // NewWindow adds to the list at once, so growth during the request means that A2
                // was not put off until A1 had loaded.
                loadedDuringRequest = made.size() > before;
                return true;
            };
        };
        ASSERT_NE(Open(0), nullptr) << c.name;
        EXPECT_EQ(loadedDuringRequest, c.listed.front() == "A2") << c.name;
        // A window is listed once its load is done. If A2 opens during A1's load it is listed
        // first; if it waits it comes second, and is already there when Open(0) returns.
        EXPECT_EQ(Listed(), c.listed) << c.name;
        EXPECT_FALSE(frame->IsBusy()) << c.name;
        CloseAll();
        EXPECT_EQ(frame->GetImageDocCount(), 0) << c.name;
    }
    prepare = nullptr;
}

TEST_F(ImageWindows, MakingRoomClosesTheOldestWindowButNeverTheResult)
{
    Vantor::CTileMemoryManager* manager = Vantor::CApplication::GetInstance().GetTileMemoryManager();
    const int limit = frame->GetMaximumImageWindowCount();
    EXPECT_EQ(limit, MaximumImageWindowCount(manager->GetReservedCount()));
    const struct {
        const char* name;
        bool firstRefuses; // its save question keeps it
        QString closed;
    } cases[] = {{"oldest source", false, "A1"}, {"oldest refuses", true, "A2"}};
    for (const auto& c : cases) {
        CScriptedProject& project = OpenGrid(1, uint32_t(limit));
        Vantor::CImage* preview = project.CreatePreviewImage();
        // The result is opened first, which makes it the oldest window and the first to go if age
        // alone decided.
        ASSERT_TRUE(frame->OpenResultWindow(preview, nullptr)) << c.name;
        // One place is taken by the result, so limit - 1 images fill the rest. With a limit of 10
        // these are A1 to A9, and opening A10 below needs room.
        for (int32_t i = 0; i + 1 < limit; ++i) ASSERT_NE(Open(i), nullptr) << c.name;
        ASSERT_EQ(frame->GetImageDocCount(), limit) << c.name;
        // Index 0 is the result, so index 1 is A1. If A1's save question is refused, the next
        // oldest, A2, has to go instead.
        Fake(frame->GetImageDocs()[1])->saveAnswer = !c.firstRefuses;

        ASSERT_NE(Open(limit - 1), nullptr) << c.name;
        EXPECT_EQ(frame->GetImageDocCount(), limit) << c.name;
        const std::vector<QString> listed = Listed();
        EXPECT_EQ(listed.front(), "(unsaved)") << c.name;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), c.closed), 0) << c.name;
        EXPECT_EQ(listed.back(), QString::fromUtf8(CImageNumber(0, uint32_t(limit - 1)).GetText())) << c.name;
        CloseAll();
    }
}

TEST_F(ImageWindows, AFailedLoadIsShownAndItsWindowDestroyed)
{
    const struct {
        const char* name;
        std::function<bool(Vantor::CError&)> load;
        QString shown;
    } cases[] = {
        {"reported", [](Vantor::CError& e) { e.AddErrorText(20001, "cannot read A1.jpg"); return false; },
         "cannot read A1.jpg"},
        {"engine exception", [](Vantor::CError&) -> bool { throw Vantor::CException(10041); },
         LoadResourceString(10041)},
        {"memory", [](Vantor::CError&) -> bool { throw std::bad_alloc(); }, LoadResourceString(10041)},
        {"other exception", [](Vantor::CError&) -> bool { throw std::runtime_error("disk gone"); },
         LoadResourceString(10574).replace("%1", "disk gone")},
        {"anything else", [](Vantor::CError&) -> bool { throw 7; }, LoadResourceString(10337)},
    };
    OpenGrid(1, 2);
    for (const auto& c : cases) {
        // Emptied for each case, so that the count below proves one message per failure.
        ui.records.clear();
        prepare = [&](CFakeImageWindow& window) { window.load = c.load; };
        EXPECT_EQ(Open(0), nullptr) << c.name;
        ASSERT_EQ(ui.Texts().size(), 1u) << c.name;
        EXPECT_EQ(ui.Texts()[0], c.shown) << c.name;
        // The failed window was the last one made, and the fixture still owns it, so its counter
        // can be read.
        EXPECT_EQ(made.back()->destroyed, 1) << c.name;
        EXPECT_EQ(frame->GetImageDocCount(), 0) << c.name;
        EXPECT_FALSE(frame->IsBusy()) << c.name;
    }
    prepare = nullptr;
}

// A group is a block of up to two by two neighbouring images, and a step moves it by one image. In
// a 3 by 3 grid the blocks start at A1, A2, B1 and B2, so two steps from the first lead to B1.
// Stepping back from the first wraps to the last, and a step on before any group shows the first.
TEST_F(ImageWindows, ImageGroupsWalkTheGridTwoByTwoAtMost)
{
    const struct {
        const char* name;
        uint32_t rows, columns;
        int32_t subtype;
        std::vector<int> commands;
        QString layout;
    } cases[] = {
        {"single row", 1, 5, Vantor::kSubtypeOneRow, {kFirstGroup}, "A1 A2"},
        {"single row, on", 1, 5, Vantor::kSubtypeOneRow, {kFirstGroup, kNextGroup}, "A2 A3"},
        {"single row, back from the first", 1, 5, Vantor::kSubtypeOneRow, {kFirstGroup, kPreviousGroup}, "A4 A5"},
        {"one column", 1, 5, Vantor::kSubtypeOneColumn, {kFirstGroup}, "A1 / A2"},
        {"one column, back from the first", 1, 5, Vantor::kSubtypeOneColumn, {kFirstGroup, kPreviousGroup},
         "A4 / A5"},
        {"rows", 3, 3, Vantor::kSubtypeSeveralRows, {kFirstGroup}, "A1 A2 / B1 B2"},
        {"rows, on to the next row", 3, 3, Vantor::kSubtypeSeveralRows, {kFirstGroup, kNextGroup, kNextGroup},
         "B1 B2 / C1 C2"},
        {"rows, back from the first", 3, 3, Vantor::kSubtypeSeveralRows, {kFirstGroup, kPreviousGroup},
         "B2 B3 / C2 C3"},
        {"before any group", 3, 3, Vantor::kSubtypeSeveralRows, {kNextGroup}, "A1 A2 / B1 B2"},
    };
    for (const auto& c : cases) {
        OpenGrid(c.rows, c.columns, c.subtype, true);
        for (int command : c.commands) {
            ASSERT_TRUE(frame->Router().Update(command).enabled) << c.name;
            frame->Router().Execute(command);
        }
        EXPECT_EQ(Layout(), c.layout) << c.name;
        // The earlier groups' windows went with their groups.
        EXPECT_EQ(frame->GetImageDocCount(), int(c.layout.split(' ').size() - c.layout.count('/'))) << c.name;
        EXPECT_TRUE(documents.back()->childFrame->isMinimized()) << c.name;
        CloseAll();
    }
}

TEST_F(ImageWindows, GroupsMinimiseWindowsOpenedOtherwise)
{
    struct CBlankBrowser : QWidget, IHtmlBrowser {
        using QWidget::QWidget;
        QWidget* GetWidget() override { return this; }
        void Navigate(const QString&) override {}
    };
    CHtmlPreviewDocTemplate previews([this] { return frame.get(); },
                                     [](QWidget* parent, HtmlLinkHandler) { return new CBlankBrowser(parent); });
    frame->SetHtmlPreviewTemplate(&previews);
    const std::string page = "/pages/page.html";
    frame->ShowHtmlPreview(&page);
    OpenGrid(1, 5);
    CFakeImageWindow* own = Open(4);
    ASSERT_NE(own, nullptr);
    frame->OnFirstImageGroup();
    EXPECT_TRUE(own->GetFrameWindow()->isMinimized());
    EXPECT_TRUE(frame->GetHtmlPreviewWindow()->isMinimized()); // the HTML preview too
    // The template is a local of this test while the frame lives until TearDown, so the frame has
    // to let go of it first.
    frame->SetHtmlPreviewTemplate(nullptr);
    EXPECT_EQ(Layout(), "A1 A2");
    frame->OnNextImageGroup();
    EXPECT_EQ(Layout(), "A2 A3");
    // A5 was opened on its own, so it stays in the list through both groups, though Layout leaves
    // it out as minimised. A1 went with the first group.
    EXPECT_EQ(Listed(), (std::vector<QString>{"A5", "A2", "A3"}));
}

TEST_F(ImageWindows, TilingPutsSortedWindowsIntoTheirCells)
{
    // Per window in image order: column, row and the rows of its column.
    struct SCell {
        int column, row, rowsInColumn;
    };
    // Cells run row by row, and a last column with more rows takes the remaining windows at the
    // end. grid(4, 4, 5) gives 16 cells, those in column 3 a fifth of the height, and then {3, 4,
    // 5} for window 17.
    const auto grid = [](int columns, int rows, int last) {
        std::vector<SCell> cells;
        for (int k = 0; k < columns * rows; ++k) cells.push_back({k % columns, k / columns, k % columns == columns - 1 ? last : rows});
        for (int extra = 0; extra < last - rows; ++extra) cells.push_back({columns - 1, rows + extra, last});
        return cells;
    };
    const struct {
        const char* name;
        int count;
        int command;
        int columns;
        std::vector<SCell> cells;
    } cases[] = {
        {"4 vertically", 4, kArrangeImageWindows, 2, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}}},
        {"5 vertically", 5, kArrangeImageWindows, 2, {{0, 0, 2}, {1, 0, 3}, {0, 1, 2}, {1, 1, 3}, {1, 2, 3}}},
        {"6 vertically", 6, kArrangeImageWindows, 3, grid(3, 2, 2)},
        {"9 vertically", 9, kArrangeImageWindows, 3, grid(3, 3, 3)},
        {"17 vertically", 17, kArrangeImageWindows, 4, grid(4, 4, 5)},
        {"3 horizontally", 3, kTileWindows, 1, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}}},
        {"6 horizontally", 6, kTileWindows, 2, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {1, 0, 3}, {1, 1, 3}, {1, 2, 3}}},
    };
    for (const auto& c : cases) {
        CScriptedProject& project = OpenGrid(1, uint32_t(c.count));
        // Opened from the last image to the first: tiling sorts them.
        for (int32_t i = c.count - 1; i >= 0; --i) ASSERT_NE(Open(i), nullptr) << c.name;
        frame->Router().Execute(c.command);
        const QRect area = frame->MdiArea()->viewport()->rect();
        const int width = area.width() / c.columns;
        for (int32_t i = 0; i < c.count; ++i) {
            const SCell& cell = c.cells[size_t(i)];
            // Height depends on the window's own column. With 5 windows in an area 900 high, the
            // left column has windows of 450 and the right one of 300, so the fifth starts at y
            // 600. Integer division leaves any remainder unused.
            const int height = area.height() / cell.rowsInColumn;
            // Looked up by serial number, because the windows were opened in reverse and the order
            // of opening says nothing about the cell.
            const IImageWindow* window = frame->FindImageDoc(project.GetImage(i)->GetSerialNumber());
            ASSERT_NE(window, nullptr) << c.name;
            EXPECT_EQ(window->GetFrameWindow()->geometry(), QRect(cell.column * width, cell.row * height, width, height))
                << c.name << ", window " << i;
        }
        CloseAll();
    }
}

TEST_F(ImageWindows, ArrangingVerticallyActivatesEveryWindowOnce)
{
    // 16 windows fill a 4 by 4 grid evenly, while 17 put a fifth window in the last column.
    for (int count : {16, 17}) {
        CScriptedProject& project = OpenGrid(1, uint32_t(count));
        for (int32_t i = 0; i < count; ++i) ASSERT_NE(Open(i), nullptr) << count;
        // With no window active, activating the first one is a change and sends the signal too.
        // This comes before the connection because the area also signals, with null, when its last
        // active window is deactivated.
        frame->MdiArea()->setActiveSubWindow(nullptr);
        std::vector<QMdiSubWindow*> activated;
        const QMetaObject::Connection connection = QObject::connect(
            frame->MdiArea(), &QMdiArea::subWindowActivated, [&](QMdiSubWindow* window) { activated.push_back(window); });
        frame->Router().Execute(kArrangeImageWindows);
        QObject::disconnect(connection);
        ASSERT_EQ(int(activated.size()), count);
        for (int32_t i = 0; i < count; ++i) {
            const QMdiSubWindow* sub = frame->FindImageDoc(project.GetImage(i)->GetSerialNumber())->GetFrameWindow();
            // With as many signals as windows, one for each window leaves no room for a repeat or
            // a null.
            EXPECT_EQ(std::count(activated.begin(), activated.end(), sub), 1) << count << ", window " << i;
        }
        EXPECT_EQ(frame->MdiArea()->activeSubWindow(), frame->GetImageDocs()[0]->GetFrameWindow()) << count;
        CloseAll();
    }
}

TEST_F(ImageWindows, NextCommonFlagCyclesThroughFlagsSharedByShownWindows)
{
    // A flag counts as shared when it lies in at least two shown windows. With A3 minimised, A2:1
    // is left with A2 alone, so each press comes back to A1:1.
    const struct {
        const char* name;
        bool shared;
        bool thirdMinimised;
        std::vector<std::string> keys; // after each press
    } cases[] = {
        {"nothing shared", false, false, {"unknown:0", "unknown:0"}},
        {"shared", true, false, {"A1:1", "A2:1", "A1:1"}},
        {"minimised windows do not count", true, true, {"A1:1", "A1:1"}},
    };
    for (const auto& c : cases) {
        CScriptedProject& project = OpenGrid(1, 3);
        // A1:1 lies in A1 and A2, A2:1 in A2 and A3 (or only in A2), A3:1 only in A3.
        const auto place = [&](uint32_t flagImage, std::vector<int32_t> images) {
            Vantor::CFlag* flag = project.GetFlags().GetOrAddFlag(Vantor::CFlagID(CImageNumber(0, flagImage), 1));
            for (int32_t i : images) flag->AddLocation(project.GetImage(i)->GetSerialNumber(), {10, 10});
        };
        place(0, c.shared ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0});
        place(1, c.shared ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{1});
        place(2, {2});
        for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Open(i), nullptr) << c.name;
        if (c.thirdMinimised) frame->GetImageDocs()[2]->GetFrameWindow()->showMinimized();
        // Starts each case without a current flag, or the key left by the previous case would
        // decide where the cycle begins.
        frame->SetCurrentFlagKey(Vantor::CFlagID());
        for (const std::string& key : c.keys) {
            frame->OnNextCommonFlag();
            EXPECT_EQ(frame->GetCurrentFlagKey().GetText(), key) << c.name;
        }
        CloseAll();
    }
}

TEST_F(ImageWindows, MarkerDropModeIsOfferedWithTwoWindowsAndToggles)
{
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    // The mode belongs to the application object, which outlives the frame, so it is set to a
    // known state here; the two toggles below leave it off again.
    application.SetMarkerDropMode(false);
    OpenGrid(1, 2).SetNumberOfFlagsToUse(2);
    ASSERT_NE(Open(0), nullptr);
    EXPECT_FALSE(frame->Router().Update(kToggleMarkerDropMode).enabled);
    ASSERT_NE(Open(1), nullptr);
    CCmdUI state = frame->Router().Update(kToggleMarkerDropMode);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.checked);
    frame->Router().Execute(kToggleMarkerDropMode);
    EXPECT_TRUE(application.GetMarkerDropMode());
    EXPECT_TRUE(frame->Router().Update(kToggleMarkerDropMode).checked);
    frame->Router().Execute(kToggleMarkerDropMode);
    EXPECT_FALSE(application.GetMarkerDropMode());
}

TEST_F(ImageWindows, ViewerCommandsReachEveryWindow)
{
    GiveBitmaps(OpenGrid(1, 2));
    for (int32_t i = 0; i < 2; ++i) ASSERT_NE(Open(i), nullptr);
    std::vector<double> before;
    frame->ForEachImageViewer([&](CBitmapViewer& viewer) { before.push_back(viewer.GetZoom()); });
    frame->Router().Execute(kZoomInAll);
    std::vector<double> after;
    frame->ForEachImageViewer([&](CBitmapViewer& viewer) { after.push_back(viewer.GetZoom()); });
    ASSERT_EQ(after.size(), 2u);
    // Values are compared by position, which relies on both passes visiting the viewers in the
    // same order.
    for (size_t i = 0; i < after.size(); ++i) EXPECT_GT(after[i], before[i]) << i;
}

TEST_F(ImageWindows, ARunEndsInTheResultWindowWhichTheNextRunClosesFirst)
{
    CScriptedProject& project = OpenGrid(1, 2, Vantor::kSubtypeOneRow, true);
    GiveBitmaps(project);
    frame->Router().Execute(kFullRun);
    // The run goes on after Execute returns; it is over once stopping is no longer offered.
    ASSERT_TRUE(WaitFor([&] { return !frame->IsStopAvailable(); }));
    CFakeImageWindow* result = Fake(frame->FindImageDoc(Vantor::kPreviewImageSerial));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->IsResultTitle());
    EXPECT_TRUE(result->IsModified());
    EXPECT_EQ(result->GetImage(), project.GetExistingPreviewImage());
    // The result comes after the project's own images, which have indexes 0 and 1.
    EXPECT_EQ(frame->FindImageIndex(Vantor::kPreviewImageSerial), 2);

    // Its save question keeps it: no run.
    result->saveAnswer = false;
    frame->ExecuteProject(true);
    EXPECT_EQ(result->saveQuestions, 1);
    EXPECT_FALSE(frame->IsStopAvailable());
    EXPECT_EQ(frame->FindImageDoc(Vantor::kPreviewImageSerial), result);

    result->saveAnswer = true;
    frame->ExecuteProject(true);
    // Checked before waiting: the old result window is already gone when ExecuteProject returns,
    // not only when the new result arrives.
    EXPECT_EQ(result->destroyed, 1);
    ASSERT_TRUE(WaitFor([&] { return !frame->IsStopAvailable(); }));
    EXPECT_NE(frame->FindImageDoc(Vantor::kPreviewImageSerial), nullptr);
    EXPECT_EQ(frame->GetImageDocCount(), 1);
}

TEST_F(ImageWindows, TheProjectDocumentAsksTheImageWindowsThroughTheFrame)
{
    OpenGrid(1, 3);
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Open(i), nullptr);
    Fake(frame->GetImageDocs()[1])->SetModifiedFlag(true);
    const std::vector<bool> noted = frame->GetImageDocModifiedFlags();
    EXPECT_EQ(noted, (std::vector<bool>{false, true, false}));

    Fake(frame->GetImageDocs()[1])->saveAnswer = false;
    EXPECT_FALSE(frame->SaveModifiedImageDocs());
    EXPECT_EQ(Fake(frame->GetImageDocs()[2])->saveQuestions, 0); // stops at the refusal
    // The flag is cleared first, so that the comparison below can hold only if the restore sets it
    // again.
    frame->GetImageDocs()[1]->SetModifiedFlag(false);
    frame->RestoreImageDocModifiedFlags(noted);
    EXPECT_EQ(frame->GetImageDocModifiedFlags(), noted);

    frame->RefreshImageWindows();
    for (IImageWindow* window : frame->GetImageDocs()) {
        EXPECT_EQ(Fake(window)->overlayUpdates, 1);
        EXPECT_EQ(Fake(window)->viewUpdates, 1);
    }
}

TEST_F(ImageWindows, WindowsOfRemovedImagesCloseAndTheRestStay)
{
    CScriptedProject& project = OpenGrid(1, 3);
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Open(i), nullptr);
    ASSERT_TRUE(frame->OpenResultWindow(project.CreatePreviewImage(), nullptr));
    ASSERT_TRUE(project.RemoveImage(project.GetImage(1)->GetSerialNumber()));
    frame->CloseWindowsOfRemovedImages();
    // Windows were made in the order of opening, so made[1] is the one opened for the removed
    // image.
    EXPECT_EQ(made[1]->destroyed, 1);
    EXPECT_EQ(Listed(), (std::vector<QString>{"A1", "A2", "(unsaved)"})); // A3 is A2 now
}
