#include "QtTestApplication.h"

#include "app/services/LanguageFailureBox.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/LanguageResources.h"
#include "testing/TempFolder.h"

#include <QMessageBox>

#include <gtest/gtest.h>

TEST(LanguageFailureBox, ShowsTheFailureTextInATaskModalBox)
{
    Testing::CTempFolder temp;
    Vantor::CLanguageLibraries libraries(temp.Path());
    Vantor::SetLanguageFailureDisplay(ShowLanguageFailureBox);
    QString shown;
    bool applicationModal = false;
    {
        Testing::CModalAnswer respond([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(box);
            shown = box->text();
            applicationModal = box->windowModality() == Qt::ApplicationModal;
            box->accept();
        });
        EXPECT_FALSE(libraries.SetLanguageResourceDll("fra", Vantor::kLanguagePrefix));
    }
    Vantor::SetLanguageFailureDisplay(nullptr);
    EXPECT_EQ(shown.toStdString(), "Cannot load language DLL \"" + (temp / "zeb3_fra").string() + "\"");
    EXPECT_TRUE(applicationModal);
}

TEST(LanguageFailureBox, GoesThroughTheUserInterfaceService)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    ShowLanguageFailureBox("Cannot load language DLL \"x\"");
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, "Cannot load language DLL \"x\"");
    EXPECT_EQ(ui.records[0].box.icon, EBoxIcon::Critical);
    EXPECT_FALSE(ui.records[0].box.ownedByMainWindow);
}
