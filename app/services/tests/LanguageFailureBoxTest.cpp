#include "QtTestApplication.h"

#include "app/services/LanguageFailureBox.h"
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
