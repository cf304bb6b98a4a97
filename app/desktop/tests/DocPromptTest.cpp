// The project file prompt of the document manager: filters from the templates, the proposed name,
// the project folder it starts in and remembers.
#include "FrameTesting.h"

#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/dialogs/FileDialogAnswers.h"
#include "testing/TempFolder.h"

#include <filesystem>

namespace {

using namespace FrameTesting;
namespace fs = std::filesystem;

const QString kPlain = QStringLiteral("Quilvant projects, plain (*.xqv)");
const QString kScrambled = QStringLiteral("Quilvant projects, scrambled (*.zeb)");
const QString kBinary = QStringLiteral("Quilvant 2 projects (*.ovk)");
const QString kAll = QStringLiteral("All files (*)");

class DocPromptTest : public ::testing::Test {
protected:
    DocPromptTest() : m_scope(ui) { docs.InitDocTemplates(); }

    Vantor::CApplicationConfiguration& Configuration() { return Vantor::CApplication::GetInstance().GetConfiguration(); }

    CRecordingUserInterface ui;
    CDesktopDocuments docs{Vantor::CApplication::GetInstance()};
    Testing::CTempFolder temp;

private:
    CUserInterfaceScope m_scope;
};

TEST_F(DocPromptTest, FiltersAndTheProposedNameFollowTheTemplateAndTheName)
{
    const struct {
        const char* name;
        int32_t templateId; // 0: none
        QString given;
        QStringList filters;
        int selected;
        QString proposed;
    } cases[] = {
        {"plain XML first for a plain file", kTemplateProject, "a.xqv", {kPlain, kScrambled, kAll}, 1, "a.xqv"},
        {"an older binary file as scrambled", kTemplateProject, "a.ovk", {kPlain, kScrambled, kAll}, 2, "a.zeb"},
        {"a scrambled file", kTemplateProject, "a.zeb", {kPlain, kScrambled, kAll}, 2, "a.zeb"},
        {"another template alone", kTemplateProjectPlain, "a.ovk", {kPlain, kAll}, 1, "a.ovk"},
        {"no template: every template's", 0, "", {kPlain, kBinary, kScrambled, kAll}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SFileDialogSeen> seen;
        ui.dialogAnswers = {CancelFileDialog(&seen)};
        std::string path = c.given.toStdString();
        CDocTemplate* docTemplate = c.templateId ? docs.FindDocTemplate(c.templateId) : nullptr;
        EXPECT_FALSE(docs.GetDocManager().DoPromptFileName(path, kMessageSaveAsCaption, c.templateId == 0, docTemplate));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].filters, c.filters);
        EXPECT_EQ(seen[0].filterIndex, c.selected);
        EXPECT_EQ(seen[0].name, c.proposed);
        EXPECT_EQ(path, c.given.toStdString()); // cancelled: unchanged
    }
}

TEST_F(DocPromptTest, TheNextDialogStartsInTheLastFolderAndCancelKeepsIt)
{
    fs::create_directories(temp / "first");
    fs::create_directories(temp / "second");
    Configuration().SetProjectDirectory((temp / "first").string());
    std::vector<SFileDialogSeen> seen;
    const QString chosen = QString::fromStdString((temp / "second" / "x.xqv").string());
    ui.dialogAnswers = {ChooseFile(chosen, &seen), CancelFileDialog(&seen)};
    std::string path;
    CDocTemplate* scrambled = docs.FindDocTemplate(kTemplateProject);
    ASSERT_TRUE(docs.GetDocManager().DoPromptFileName(path, kMessageSaveAsCaption, false, scrambled));
    EXPECT_EQ(path, chosen.toStdString());
    EXPECT_EQ(Configuration().GetProjectDirectory(), (temp / "second").string());
    path.clear();
    EXPECT_FALSE(docs.GetDocManager().DoPromptFileName(path, kMessageSaveAsCaption, true, nullptr));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].folder, QString::fromStdString((temp / "first").string()));
    EXPECT_EQ(seen[1].folder, QString::fromStdString((temp / "second").string()));
    EXPECT_EQ(Configuration().GetProjectDirectory(), (temp / "second").string());
}

} // namespace
