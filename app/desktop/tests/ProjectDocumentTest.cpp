// Project files in the desktop: opening (one project at a time, the project extensions only, the
// save question first), the project document's open and save, and the template strings.
#include "FrameTesting.h"

#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ProjectChildFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/dialogs/FileDialogAnswers.h"
#include "app/services/ShowError.h"
#include "engine/documents/tests/LegacyArchiveWriter.h"
#include "engine/foundation/Messages.h"
#include "engine/project/ProjectType.h"
#include "testing/TempFolder.h"

#include <QImageReader>
#include <QMdiArea>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace FrameTesting;
namespace fs = std::filesystem;

// Returns the bytes unchanged, since binary mode does no newline translation. A file that cannot
// be opened gives an empty string rather than an error, so check that a file exists before relying
// on a comparison.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the expected text from the program's own message table, so the tests compare against a
// message id and its argument and need no edits when the wording changes.
QString Message(int32_t id, const std::string& argument = {})
{
    std::string text;
    Vantor::FormatMessageText(text, id, argument);
    return QString::fromStdString(text);
}

// The example lies in the source tree, so the tests only read from it; whatever they write goes to
// the temporary folder.
fs::path ExampleFolder()
{
    return Testing::SourceFolder() / "examples" / "path-row";
}

// Joins the frame of the base fixture to a real set of document templates. Questions and file
// dialogs are answered from the ui queues, which a test must fill before the call that raises
// them; what was shown is then found in ui.records or in the seen list.
class ProjectDocumentTest : public CFrameFixture {
protected:
    ProjectDocumentTest()
    {
        // The frame has to exist first, because the documents object is handed its pointer two
        // lines below.
        MakeFrame();
        docs = std::make_unique<CDesktopDocuments>(Vantor::CApplication::GetInstance());
        docs->SetMainFrame(frame.get());
        docs->InitDocTemplates();
        // The example with its images' full paths (as read, it finds them beside itself and is
        // modified).
        Vantor::CApplication& application = Vantor::CApplication::GetInstance();
        Vantor::CError report;
        Vantor::CSmartPtr<Vantor::IProject> project =
            application.OpenProject((ExampleFolder() / "path-row.xqv").string(), report);
        // The copy gets a folder of its own below the temporary one, so a test can tell the
        // document's folder from the one it saves to. If the example cannot be read, nothing is
        // saved and example names a missing file, so the tests that open it fail there.
        fs::create_directory(folder.Path() / "row");
        example = (folder.Path() / "row" / "path-row.xqv").string();
        if (project) application.SaveProject(example, *project, report);
    }
    ~ProjectDocumentTest() override
    {
        // The frame goes before the documents object. Left to the implicit order, docs would be
        // destroyed first, as a member of the derived class, while the frame of the base class
        // still stood.
        frame.reset();
        docs.reset();
    }

    // Asks the frame rather than the template, so it shows what the rest of the program sees as
    // the active project. Null means there is none, or that it is of another type.
    CProjectDoc* Active() const { return dynamic_cast<CProjectDoc*>(frame->GetActiveProjectDocument()); }

    // Writes a binary project with one image and returns its path without opening it. The default
    // version 18 opens without a question; version 14 brings up the warning that
    // WarningsOpenTheProjectOnlyOnYes answers.
    std::string WriteLegacy(const std::string& name, int32_t version = 18)
    {
        LegacyTesting::SLegacyProject project;
        project.version = version;
        LegacyTesting::SLegacyImage image;
        image.fileName = (ExampleFolder() / "view01.jpg").string();
        // The size is taken from the real picture so that the project and its image agree. If the
        // picture could not be read, the size would be -1 by -1.
        const QSize size = QImageReader(QString::fromStdString(image.fileName)).size();
        image.width = size.width();
        image.height = size.height();
        project.images = {image};
        const fs::path path = folder.Path() / name;
        LegacyTesting::WriteFile(path, project.Bytes());
        return path.string();
    }

    // Declared before docs, so it is destroyed after it and the files outlast the documents that
    // were opened from them.
    Testing::CTempFolder folder;
    std::unique_ptr<CDesktopDocuments> docs;
    std::string example;
};

TEST_F(ProjectDocumentTest, AProjectOpensShownAtTheTopLeftAsTheActiveProject)
{
    CDocument* document = docs->OpenDocumentFile(example);
    ASSERT_NE(document, nullptr);
    CProjectDoc* project = Active();
    ASSERT_EQ(project, document);
    ASSERT_NE(project->GetProject(), nullptr);
    EXPECT_FALSE(project->IsModified());
    EXPECT_EQ(project->GetTitle(), QStringLiteral("path-row.xqv"));
    QMdiSubWindow* window = project->GetChildFrame()->GetWindow();
    EXPECT_TRUE(!window->isHidden());
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);
    EXPECT_EQ(docs->GetDocManager().RecentFiles().GetFiles().front(), example);
    // The images' folder becomes the image directory.
    EXPECT_EQ(fs::path(Vantor::CApplication::GetInstance().GetConfiguration().GetImageDirectory()),
              ExampleFolder());
}

TEST_F(ProjectDocumentTest, TheFileMenuListsTheRecentFilesAndGreysItsOnlyEntryWithoutThem)
{
    // The commands are mapped into a bare command target, so the menu entries can be queried
    // without going through the frame.
    CCommandTarget application;
    docs->MapCommands(application);
    // Each query starts from a fresh CCmdUI, so nothing set for one entry can leak into the next.
    const auto update = [&application](int id) {
        CCmdUI ui(id);
        application.RouteUpdate(ui);
        return ui;
    };
    struct Expected {
        bool visible;
        bool enabled;
        const char* text;
    };
    const auto check = [&](const std::vector<Expected>& expected) {
        // The four entries have consecutive ids counted from kCommandFileMru1.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const CCmdUI ui = update(kCommandFileMru1 + i);
            EXPECT_EQ(ui.visible, expected[size_t(i)].visible);
            EXPECT_EQ(ui.enabled, expected[size_t(i)].enabled);
            EXPECT_EQ(ui.text, QString::fromUtf8(expected[size_t(i)].text));
        }
    };
    // Emptied first so that the check does not depend on what the list held when the fixture was
    // made. With no files the first entry stays visible but grey, and the other three are hidden.
    CRecentFileList& recent = docs->GetDocManager().RecentFiles();
    while (!recent.GetFiles().empty()) recent.Remove(0);
    check({{true, false, "Recent File"}, {false, false, "Recent File"}, {false, false, "Recent File"},
           {false, false, "Recent File"}});

    // One opened file turns the first entry into a numbered, enabled one that shows the file name
    // without its folder; the rest stay hidden.
    ASSERT_NE(docs->OpenDocumentFile(example), nullptr);
    check({{true, true, "&1 path-row.xqv"}, {false, false, "Recent File"}, {false, false, "Recent File"},
           {false, false, "Recent File"}});
}

TEST_F(ProjectDocumentTest, OnlyProjectExtensionsOpenInAnyCase)
{
    EXPECT_NE(docs->OpenDocumentFile(WriteLegacy("OLD.OVK")), nullptr);
    CProjectDoc* first = Active();
    ASSERT_NE(first, nullptr);
    const fs::path notes = folder.Path() / "notes.txt";
    std::ofstream(notes) << "not a project";
    // A refused extension returns the project that is already open, not null, and shows no
    // message. A result other than null therefore does not prove that the given file was opened.
    EXPECT_EQ(docs->OpenDocumentFile(notes.string()), first);
    EXPECT_EQ(Active(), first);
    EXPECT_TRUE(ui.records.empty());
}

// Unlike OpenDocumentFile, which passes over a wrong extension silently, the File Open command
// tells the user. In both cases the open project stays.
TEST_F(ProjectDocumentTest, FileOpenRefusesOtherFilesWithAMessage)
{
    docs->OpenDocumentFile(example);
    CProjectDoc* first = Active();
    std::ofstream(folder.Path() / "notes.txt") << "not a project";
    std::vector<SFileDialogSeen> seen;
    ui.dialogAnswers = {ChooseFile(QString::fromStdString((folder.Path() / "notes.txt").string()), &seen)};
    docs->OnFileOpen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].open);
    EXPECT_EQ(seen[0].defaultExtension, QStringLiteral("zeb"));
    EXPECT_TRUE(seen[0].filters.front().contains(QStringLiteral("*.xqv;*.zeb;*.ovk")));
    ASSERT_EQ(ui.Texts().back(), Message(kMessageNotAProject));
    EXPECT_EQ(Active(), first);

    // A proper project replaces the open one without a question, because the first was not
    // modified. The folder of the chosen file becomes the project directory.
    ui.dialogAnswers = {ChooseFile(QString::fromStdString(WriteLegacy("other.ovk")))};
    docs->OnFileOpen();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetTitle(), QStringLiteral("other.ovk"));
    EXPECT_EQ(Vantor::CApplication::GetInstance().GetConfiguration().GetProjectDirectory(), folder.Path().string());
}

TEST_F(ProjectDocumentTest, CancelAtTheQuestionKeepsTheOpenProject)
{
    docs->OpenDocumentFile(example);
    CProjectDoc* first = Active();
    first->SetModifiedFlag(true);
    ui.answers = {kAnswerCancel};
    // Cancel returns the document that stays open, the same result as for a refused extension.
    EXPECT_EQ(docs->OpenDocumentFile(WriteLegacy("other.ovk")), first);
    EXPECT_EQ(Active(), first);
    ASSERT_EQ(ui.Texts(), std::vector<QString>{Message(kMessageAskToSave, "path-row.xqv")});
    // The question reads and looks as an image window's does.
    EXPECT_EQ(Message(kMessageAskToSave, "a"), Message(kMessageAskSaveImage, "a"));
    EXPECT_EQ(ui.records[0].box.icon, EBoxIcon::Warning);
    EXPECT_TRUE(!first->GetChildFrame()->GetWindow()->isHidden());

    // No gives the changes up: the next project opens without a second question.
    ui.answers = {kAnswerNo};
    ASSERT_NE(docs->OpenDocumentFile(WriteLegacy("other.ovk")), nullptr);
    // Two records in all: the question answered with Cancel and the one answered with No.
    EXPECT_EQ(ui.records.size(), 2u);
    EXPECT_EQ(Active()->GetTitle(), QStringLiteral("other.ovk"));
}

TEST_F(ProjectDocumentTest, ReopeningTheOpenFileLoadsAFreshDocument)
{
    docs->OpenDocumentFile(example);
    // Holding a reference keeps the first project alive after its document closes. Otherwise the
    // new project could be allocated at the same address, and the pointer comparison below would
    // fail by chance.
    const Vantor::CSmartPtr<Vantor::IProject> firstProject = Active()->GetProject();
    CDocument* second = docs->OpenDocumentFile(example);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Active(), second);
    EXPECT_NE(Active()->GetProject(), firstProject.Get());
    // The template lists just the second document, so the first was really closed and not merely
    // replaced as the active one.
    const std::vector<CDocument*> open = docs->GetProjectDocTemplate()->GetDocuments();
    EXPECT_EQ(open, std::vector<CDocument*>{second});
}

TEST_F(ProjectDocumentTest, WarningsOpenTheProjectOnlyOnYes)
{
    const std::string old = WriteLegacy("old14.ovk", 14);
    ui.answers = {kAnswerNo};
    EXPECT_EQ(docs->OpenDocumentFile(old), nullptr);
    EXPECT_EQ(Active(), nullptr);
    ASSERT_EQ(ui.records.size(), 1u);
    // Just the last line of the message, the question itself, is compared; the box may put any
    // warning text before it.
    EXPECT_TRUE(ui.records[0].box.text.endsWith(Message(kMessageAskContinueDespiteWarning).section('\n', -1)));
    // Answering No must leave no half-opened document behind in the template's list.
    EXPECT_TRUE(docs->GetProjectDocTemplate()->GetDocuments().empty());

    ui.answers = {kAnswerYes};
    EXPECT_NE(docs->OpenDocumentFile(old), nullptr);
    EXPECT_NE(Active(), nullptr);
}

TEST_F(ProjectDocumentTest, AnUnreadableFileOpensNoWindow)
{
    const fs::path broken = folder.Path() / "broken.xqv";
    std::ofstream(broken) << "<not a project";
    EXPECT_EQ(docs->OpenDocumentFile(broken.string()), nullptr);
    EXPECT_EQ(Active(), nullptr);
    EXPECT_FALSE(ui.records.empty()); // the reading errors
    EXPECT_TRUE(docs->GetProjectDocTemplate()->GetDocuments().empty());
}

TEST_F(ProjectDocumentTest, SaveAsWritesACopyThatReadsBackEqual)
{
    docs->OpenDocumentFile(example);
    const fs::path copy = folder.Path() / "copy.xqv";
    std::vector<SFileDialogSeen> seen;
    ui.dialogAnswers = {ChooseFile(QString::fromStdString(copy.string()), &seen)};
    // Sent through the frame's router, so the test also covers the way the command finds the
    // active document.
    frame->Router().Execute(kCommandFileSaveAs);
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(Active()->GetPathName(), copy.string());
    EXPECT_EQ(Active()->GetTitle(), QStringLiteral("copy.xqv"));
    // The dialog proposed the document's own name in its folder.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, QStringLiteral("path-row.xqv"));
    EXPECT_EQ(seen[0].folder, QString::fromStdString(fs::path(example).parent_path().string()));
    EXPECT_FALSE(seen[0].open);

    Vantor::CError report;
    Vantor::CSmartPtr<Vantor::IProject> reread = Vantor::CApplication::GetInstance().OpenProject(copy.string(), report);
    ASSERT_NE(reread, nullptr) << report.GetErrorText();
    // Equality is checked by saving the reread project a second time and comparing bytes: a value
    // lost or changed in reading would make the second file differ from the first.
    const fs::path again = folder.Path() / "again.xqv";
    Vantor::CApplication::GetInstance().SaveProject(again.string(), *reread, report);
    EXPECT_EQ(ReadAll(again), ReadAll(copy));
}

TEST_F(ProjectDocumentTest, SaveErrorsKeepTheDocumentModifiedAtItsPath)
{
    docs->OpenDocumentFile(example);
    CProjectDoc* project = Active();
    project->SetModifiedFlag(true);
    // The folder "missing" is never created, so the file cannot be written. The path and the
    // modified flag may change only after a successful save.
    ui.dialogAnswers = {ChooseFile(QString::fromStdString((folder.Path() / "missing" / "x.xqv").string()))};
    project->OnFileSaveAs();
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(project->GetPathName(), example);
    EXPECT_FALSE(ui.records.empty()); // the save error
}

TEST_F(ProjectDocumentTest, SaveOfAnOlderBinaryFileAsksForANewName)
{
    docs->OpenDocumentFile(WriteLegacy("old.ovk"));
    CProjectDoc* project = Active();
    const fs::path saved = folder.Path() / "old.xqv";
    std::vector<SFileDialogSeen> seen;
    ui.dialogAnswers = {ChooseFile(QString::fromStdString(saved.string()), &seen)};
    // The document has a path, yet a plain Save opens the file dialog because that path is an
    // older binary file. The name chosen there wins over the proposed one, extension included.
    frame->Router().Execute(kCommandFileSave);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, QStringLiteral("old.zeb")); // proposed under the scrambled extension
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(project->GetPathName(), saved.string());
    // With position 0, rfind looks at the very start of the text alone, so this says that the old
    // file does not begin with an XML declaration.
    EXPECT_TRUE(ReadAll(folder.Path() / "old.ovk").rfind("<?xml", 0) != 0); // never written
}

TEST_F(ProjectDocumentTest, TheFirstSaveProposesPlainXml)
{
    CProjectDoc* project = docs->NewProjectDocument();
    ASSERT_NE(project, nullptr);
    Vantor::CError report;
    // The pointer comes from a temporary that is gone at the end of this statement, so the
    // document has to hold a reference of its own.
    project->SetProject(Vantor::CApplication::GetInstance()
                            .CreateProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, false, report)
                            .Get());
    EXPECT_EQ(project->GetTitle(), QStringLiteral("Project1"));
    std::vector<SFileDialogSeen> seen;
    ui.dialogAnswers = {CancelFileDialog(&seen)};
    // A document without a path goes to the file dialog on Save. Cancelling there leaves the path
    // empty.
    project->OnFileSave();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].defaultExtension, QStringLiteral("xqv"));
    EXPECT_EQ(seen[0].name, QStringLiteral("Project1.xqv"));
    EXPECT_TRUE(project->GetPathName().empty());
}

TEST_F(ProjectDocumentTest, APendingExtensionIsHandedOutOnce)
{
    auto* docTemplate = dynamic_cast<CProjectDocTemplate*>(docs->FindDocTemplate(kTemplateProjectPlain));
    ASSERT_NE(docTemplate, nullptr);
    // Reading the filter extension uses up the pending value, and the next read gives the
    // template's own again. It therefore has to be set right before the read it is meant for.
    docTemplate->SetFilterExtensionOnce(QStringLiteral(".zeb"));
    EXPECT_EQ(docTemplate->GetDocString(EDocString::FilterExt), QStringLiteral(".zeb"));
    EXPECT_EQ(docTemplate->GetDocString(EDocString::FilterExt), QStringLiteral(".xqv"));
}

TEST_F(ProjectDocumentTest, CancelAtTheProjectAfterTheImagesRestoresTheirFlags)
{
    docs->OpenDocumentFile(example);
    CProjectDoc* project = Active();
    project->SetModifiedFlag(true);
    // The middle flag is false on purpose: restoring must bring back each window's own state, not
    // mark all of them modified.
    imageWindows.modifiedFlags = {true, false, true};
    ui.answers = {kAnswerCancel};
    // The images are asked about first and agree, then the project's question is cancelled. The
    // whole call fails, and the image flags must be as they were before it.
    EXPECT_FALSE(project->SaveModified());
    EXPECT_EQ(imageWindows.imageQuestions, 1);
    EXPECT_EQ(imageWindows.modifiedFlags, (std::vector<bool>{true, false, true}));

    // When the image question itself is refused, SaveModified stops there. The single record is
    // still the one from the first call.
    imageWindows.saveImagesAnswer = false;
    EXPECT_FALSE(project->SaveModified());
    EXPECT_EQ(ui.records.size(), 1u); // the project was not asked about
}

TEST_F(ProjectDocumentTest, ClosingTheProjectWindowAsksAndEndsTheDocument)
{
    docs->OpenDocumentFile(example);
    CProjectDoc* project = Active();
    project->SetModifiedFlag(true);
    QMdiSubWindow* window = project->GetChildFrame()->GetWindow();
    ui.answers = {kAnswerCancel};
    // close() returns false when the window refuses to close, so Cancel reaches Qt as a refusal
    // and the document stays active.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Active(), project);
    ui.answers = {kAnswerNo};
    // The document ends with its window, so the checks after this use the frame and the template
    // and no longer the project or window pointers.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Active(), nullptr);
    EXPECT_TRUE(docs->GetProjectDocTemplate()->GetDocuments().empty());
}

TEST_F(ProjectDocumentTest, TemplatesComeInOrderAndAreFoundByTheirStrings)
{
    const auto& templates = docs->GetDocManager().GetTemplates();
    std::vector<int32_t> ids;
    for (const auto& docTemplate : templates) ids.push_back(docTemplate->GetResourceId());
    EXPECT_EQ(ids, (std::vector<int32_t>{111, 110, 107, 108, 109}));
    // Compares addresses, so each id must lead to its own template and not to another with similar
    // strings.
    for (size_t i = 0; i < templates.size(); ++i)
        EXPECT_EQ(docs->FindDocTemplate(ids[i]), templates[i].get()) << ids[i];
    EXPECT_EQ(docs->FindDocTemplate(57345), nullptr); // a string of other fields
    EXPECT_EQ(docs->FindDocTemplate(1), nullptr);     // no such string
}

TEST(FindDocTemplate, EveryFieldMustBePresentOnBothSides)
{
    std::string text;
    ASSERT_TRUE(Vantor::LoadMessage(text, 107));
    const QString fields = QString::fromStdString(text);
    // The first six fields are sections 0 to 5, so the second case lacks the seventh. The last
    // case shows that the comparison is case-sensitive.
    const struct {
        const char* name;
        QString strings;
        bool found;
    } cases[] = {
        {"equal", fields, true},
        {"a field missing", fields.section('\n', 0, 5), false},
        {"an eighth field", fields + QStringLiteral("\nextra"), true}, // only seven are compared
        {"a field differs in case", QString(fields).replace(".zeb", ".ZEB"), false},
    };
    for (const auto& c : cases) {
        // A new manager with a single template per case, so the result depends on that one string.
        // The document factory is left empty because no document is created here.
        CZebDocManager manager;
        manager.AddDocTemplate(std::make_unique<CDocTemplate>(107, CDocTemplate::DocumentFactory(), c.strings));
        EXPECT_EQ(manager.FindDocTemplate(107) != nullptr, c.found) << c.name;
    }
}

} // namespace
