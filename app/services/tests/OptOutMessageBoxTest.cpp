#include "QtTestApplication.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/services/OptOutMessageBox.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/ResourceModule.h"
#include "testing/TempFolder.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr int32_t kText = 10341, kCaption = 10340, kSend = 10196;

// The message texts come from a language bundle made current for the test.
class OptOutMessageBoxTest : public ::testing::Test {
protected:
    OptOutMessageBoxTest()
    {
        std::ofstream(m_temp / "strings.txt") << kText << "\tThe display shows <b>too few</b> colours.\n"
                                              << kCaption << "\tDisplay check\n"
                                              << kSend << "\tSend\n";
        m_previous = Vantor::SetCurrentResourceModule(Vantor::CResourceModule::Load(m_temp.Path()));
    }
    ~OptOutMessageBoxTest() override { Vantor::SetCurrentResourceModule(m_previous); }

    Testing::CTempFolder m_temp;
    std::shared_ptr<const Vantor::CResourceModule> m_previous;
};

// How the user ends the dialog.
enum class EClose { Ok, Cancel, Escape, WindowClose };

// What the user did in the dialog; shown stays false when no dialog came up.
struct SAnswer {
    bool tick = false;
    EClose close = EClose::Ok;
    bool shown = false;
};

int Ask(const char* name, SAnswer& answer, int32_t okCaption = kSend, bool defaultOptedOut = false,
        EOptOutKind kind = EOptOutKind::Notice)
{
    Testing::CModalAnswer respond([&answer](QWidget* modal) {
        auto* dialog = qobject_cast<CDlgOptOutMessage*>(modal);
        if (!dialog) return;
        answer.shown = true;
        EXPECT_FALSE(dialog->IsStopChecked());
        if (answer.tick) QTest::mouseClick(dialog->StopCheckBox(), Qt::LeftButton);
        switch (answer.close) {
        case EClose::Ok: QTest::mouseClick(dialog->OkButton(), Qt::LeftButton); break;
        case EClose::Cancel: QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton); break;
        case EClose::Escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
        case EClose::WindowClose: dialog->close(); break;
        }
    });
    return OptOutMessageBox(kText, kCaption, okCaption, name, defaultOptedOut, nullptr, kind);
}

uint32_t Stored(const char* name)
{
    return Vantor::GetConfiguration().ReadInt(Vantor::kConfigCurrentUser, "OptOut", name, 7);
}

} // namespace

TEST_F(OptOutMessageBoxTest, TheTickSwitchesANoticeOffHoweverItClosesAndAQuestionOnlyByOk)
{
    using enum EClose;
    const EOptOutKind notice = EOptOutKind::Notice, question = EOptOutKind::Question;
    const struct {
        const char* name;
        EOptOutKind kind;
        bool tick;
        EClose close;
        int result;
        bool switchedOff;
    } cases[] = {
        {"NoticeOkTicked", notice, true, Ok, kOptOutOk, true},
        {"NoticeCancelTicked", notice, true, Cancel, kOptOutCancel, true},
        {"NoticeEscapeTicked", notice, true, Escape, kOptOutCancel, true},
        {"NoticeClosedTicked", notice, true, WindowClose, kOptOutCancel, true},
        {"NoticeOkUnticked", notice, false, Ok, kOptOutOk, false},
        {"NoticeCancelUnticked", notice, false, Cancel, kOptOutCancel, false},
        {"QuestionOkTicked", question, true, Ok, kOptOutOk, true},
        {"QuestionCancelTicked", question, true, Cancel, kOptOutCancel, false},
        {"QuestionEscapeTicked", question, true, Escape, kOptOutCancel, false},
        {"QuestionOkUnticked", question, false, Ok, kOptOutOk, false},
    };
    for (const auto& c : cases) {
        Vantor::GetConfiguration().DeleteValue(Vantor::kConfigCurrentUser, "OptOut", c.name); // an earlier run's
        SAnswer first{c.tick, c.close};
        EXPECT_EQ(Ask(c.name, first, kSend, false, c.kind), c.result) << c.name;
        EXPECT_TRUE(first.shown) << c.name;
        EXPECT_EQ(IsOptedOut(c.name), c.switchedOff) << c.name;
        EXPECT_EQ(Stored(c.name), c.switchedOff ? 1u : 7u) << c.name; // nothing written otherwise

        // The next call: shown again, or answered at once without a dialog.
        SAnswer next;
        EXPECT_EQ(Ask(c.name, next, kSend, false, c.kind), c.switchedOff ? kOptOutSwitchedOff : kOptOutOk) << c.name;
        EXPECT_EQ(next.shown, !c.switchedOff) << c.name;
    }
}

TEST_F(OptOutMessageBoxTest, DefaultAndStoredValuesDecideWhetherItIsShown)
{
    SAnswer answer;
    EXPECT_TRUE(IsOptedOut("DefaultOn", true));
    EXPECT_EQ(Ask("DefaultOn", answer, kSend, true), kOptOutSwitchedOff);
    EXPECT_FALSE(answer.shown);

    // The preferences reset a choice by writing 0; any other value switches the message off.
    auto& config = Vantor::GetConfiguration();
    config.WriteInt(Vantor::kConfigCurrentUser, "OptOut", "Reset", 0);
    EXPECT_FALSE(IsOptedOut("Reset", true));
    EXPECT_EQ(Ask("Reset", answer, kSend, true), kOptOutOk);
    EXPECT_TRUE(answer.shown);
    config.WriteInt(Vantor::kConfigCurrentUser, "OptOut", "Other", -1);
    EXPECT_TRUE(IsOptedOut("Other"));
}

TEST_F(OptOutMessageBoxTest, DialogShowsTheTextsAsPlainTextWithTheGivenOkCaption)
{
    CDlgOptOutMessage dialog(LoadResourceString(kText), LoadResourceString(kCaption), kSend);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Display check");
    EXPECT_EQ(dialog.MessageLabel()->text(), "The display shows <b>too few</b> colours.");
    EXPECT_EQ(dialog.MessageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.StopCheckBox()->text(), "Do not show this message again");
    EXPECT_FALSE(dialog.IsStopChecked());
    EXPECT_EQ(dialog.OkButton()->text(), "Send");
    EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
    EXPECT_TRUE(dialog.CancelButton()->isVisible());
    EXPECT_LT(dialog.OkButton()->x(), dialog.CancelButton()->x());
    EXPECT_EQ(dialog.OkButton()->width(), dialog.CancelButton()->width());
    EXPECT_TRUE(dialog.isModal());

    CDlgOptOutMessage untitled(LoadResourceString(99999), LoadResourceString(99998), kSend);
    EXPECT_EQ(untitled.windowTitle(), "");
    EXPECT_EQ(untitled.MessageLabel()->text(), "");
}

TEST_F(OptOutMessageBoxTest, WithoutOkCaptionOneOkButtonSitsWhereThePairWasCentred)
{
    CDlgOptOutMessage pair(LoadResourceString(kText), "", kDlgOptOutOkText);
    pair.show();
    const QPushButton* ok = pair.OkButton();
    const QPushButton* cancel = pair.CancelButton();
    const int pairCentre = (ok->geometry().left() + cancel->geometry().right()) / 2;

    CDlgOptOutMessage single(LoadResourceString(kText), "", 0);
    single.show();
    ASSERT_EQ(single.size(), pair.size());
    EXPECT_FALSE(single.CancelButton()->isVisible());
    EXPECT_TRUE(single.OkButton()->isVisible());
    EXPECT_EQ(single.OkButton()->text(), "OK");
    EXPECT_EQ(single.OkButton()->size(), ok->size());
    // Moved right by half the distance between the left edges of OK and Cancel.
    EXPECT_NEAR(single.OkButton()->x(), ok->x() + (cancel->x() - ok->x()) / 2, 1);
    EXPECT_NEAR(single.OkButton()->geometry().center().x(), pairCentre, 1);

    // The single-button form through the message box: closing it is Cancel.
    SAnswer answer{true, EClose::WindowClose};
    EXPECT_EQ(Ask("SingleClosed", answer, 0), kOptOutCancel);
    EXPECT_TRUE(answer.shown);
}

TEST_F(OptOutMessageBoxTest, GoesThroughTheUserInterfaceService)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        static_cast<CDlgOptOutMessage&>(dialog).StopCheckBox()->setChecked(true);
        return int(QDialog::Accepted);
    });
    Vantor::GetConfiguration().DeleteValue(Vantor::kConfigCurrentUser, "OptOut", "ThroughService");
    EXPECT_EQ(OptOutMessageBox(kText, kCaption, kSend, "ThroughService"), kOptOutOk);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_TRUE(ui.records[0].dialog);
    EXPECT_EQ(ui.records[0].dialogClass, "CDlgOptOutMessage");
    EXPECT_EQ(ui.records[0].box.caption, "Display check");
    EXPECT_TRUE(IsOptedOut("ThroughService"));
}
