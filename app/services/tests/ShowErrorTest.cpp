#include "app/services/RecordingUserInterface.h"
#include "app/services/ShowError.h"
#include "engine/foundation/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SBox {
    std::string text; // the box's text begins with this
    EBoxButtons buttons;
    bool owned;
};

Vantor::CError Report(int errors, int warnings)
{
    Vantor::CError report;
    for (int i = 1; i <= errors; ++i) report.AddErrorText(20000 + i, "error " + std::to_string(i));
    for (int i = 1; i <= warnings; ++i) report.AddWarningText(21000 + i, "warning " + std::to_string(i));
    return report;
}

} // namespace

TEST(ShowError, ShowsErrorsThenWarningsAsksAndEmptiesTheReport)
{
    const auto ok = EBoxButtons::Ok, yesNo = EBoxButtons::YesNo;
    const struct {
        const char* name;
        int errors, warnings;
        bool ask;
        std::vector<int> answers;
        bool result;
        std::vector<SBox> boxes;
    } cases[] = {
        {"empty", 0, 0, false, {}, true, {}},
        {"empty asking", 0, 0, true, {}, true, {}},
        {"one error", 1, 0, false, {}, false, {{"error 1", ok, true}}},
        {"three errors, all", 3, 0, false, {kAnswerYes}, false,
         {{"error 1\n\n", yesNo, true}, {"error 1\nerror 2\nerror 3", ok, true}}},
        {"three errors, No", 3, 0, true, {kAnswerNo}, false, {{"error 1\n\n", yesNo, true}}},
        {"errors hide warnings", 1, 2, true, {}, false, {{"error 1", ok, true}}},
        {"one warning", 0, 1, false, {}, true, {{"warning 1", ok, false}}},
        {"two warnings, all", 0, 2, false, {kAnswerYes}, true,
         {{"warning 1\n\n", yesNo, false}, {"warning 1\nwarning 2", ok, false}}},
        {"two warnings, No", 0, 2, false, {kAnswerNo}, true, {{"warning 1\n\n", yesNo, false}}},
        {"ask, Yes", 0, 3, true, {kAnswerYes}, true, {{"warning 1\nwarning 2\nwarning 3\n\n", yesNo, false}}},
        {"ask, No", 0, 3, true, {kAnswerNo}, false, {{"warning 1\nwarning 2\nwarning 3\n\n", yesNo, false}}},
    };
    for (const auto& c : cases) {
        CRecordingUserInterface ui;
        CUserInterfaceScope scope(ui);
        ui.answers.assign(c.answers.begin(), c.answers.end());
        Vantor::CError report = Report(c.errors, c.warnings);
        EXPECT_EQ(ShowError(&report, c.ask), c.result) << c.name;
        EXPECT_FALSE(report.HasErrors() || report.HasWarnings()) << c.name;
        ASSERT_EQ(ui.records.size(), c.boxes.size()) << c.name;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const SMessageBox& box = ui.records[i].box;
            EXPECT_TRUE(box.text.toStdString().starts_with(c.boxes[i].text)) << c.name << ": " << box.text.toStdString();
            EXPECT_EQ(box.buttons, c.boxes[i].buttons) << c.name;
            EXPECT_EQ(box.ownedByMainWindow, c.boxes[i].owned) << c.name;
            EXPECT_EQ(box.icon, EBoxIcon::Warning) << c.name;
        }
    }
}

TEST(ShowError, ErrorAndWarningBoxesCarryTheirCaptions)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    Vantor::CError errors = Report(1, 0), warnings = Report(0, 1);
    ShowError(&errors, false);
    ShowError(&warnings, false);
    ASSERT_EQ(ui.records.size(), 2u);
    EXPECT_EQ(ui.records[0].box.caption, "Error");
    EXPECT_EQ(ui.records[1].box.caption, "Warning");
}

TEST(ShowError, WithoutMainWindowShowsNothingAndKeepsTheReport)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    ui.SetHasMainWindow(false);
    for (const auto& [errors, warnings] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{0, 1}}) {
        Vantor::CError report = Report(errors, warnings);
        EXPECT_FALSE(ShowError(&report, true));
        EXPECT_EQ(report.GetErrorCount(), size_t(errors));
        EXPECT_EQ(report.GetWarningCount(), size_t(warnings));
    }
    EXPECT_TRUE(ui.records.empty());
}
