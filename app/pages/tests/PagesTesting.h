// A frame with the documents of the program and the project pages installed, in which tests open
// project windows of any type and reach their view and pages; and, on top of it, project windows
// on projects the test makes, with the stock lenses of their type.
#pragma once

#include "FrameTesting.h"

#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ProjectChildFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectView.h"
#include "app/pages/PageDialogs.h"
#include "app/pages/ProjectPages.h"
#include "app/widgets/ControlId.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>

namespace PagesTesting {

using namespace FrameTesting;

class CPagesFixture : public CFrameFixture {
protected:
    CPagesFixture()
    {
        InstallProjectPages();
        MakeFrame();
        docs = std::make_unique<CDesktopDocuments>(Vantor::CApplication::GetInstance());
        docs->SetMainFrame(frame.get());
        docs->InitDocTemplates();
    }
    ~CPagesFixture() override
    {
        if (CProjectDoc* document = Active()) document->SetModifiedFlag(false); // no save question
        frame.reset();
        docs.reset();
        SetPageDialogs({});
        InstallProjectPages();
    }

    CProjectDoc* Active() const
    {
        return frame ? dynamic_cast<CProjectDoc*>(frame->GetActiveProjectDocument()) : nullptr;
    }
    // A new project window of the type, shown and active.
    CProjectDoc& Open(uint32_t type)
    {
        if (CProjectDoc* document = Active()) document->SetModifiedFlag(false);
        docs->OnNewProject([type] { return type; });
        CProjectDoc* document = Active();
        EXPECT_NE(document, nullptr);
        return *document;
    }
    // The same window on another project (the sheet rebuilt for it).
    void Replace(CProjectDoc& document, Vantor::IProject* project)
    {
        document.SetProject(project);
        frame->SetActiveProjectDocument(&document);
        View(document).RebuildPages();
    }
    static CProjectView& View(CProjectDoc& document) { return static_cast<CProjectView&>(*document.GetView()); }
    static CProjectChildFrame& Window(CProjectDoc& document)
    {
        return static_cast<CProjectChildFrame&>(*document.GetChildFrame());
    }
    template <class T = QWidget>
    static T* Page(CProjectDoc& document, int index)
    {
        return dynamic_cast<T*>(View(document).GetSheet()->widget(index));
    }
    void Activate(CProjectDoc& document)
    {
        frame->show();
        QApplication::setActiveWindow(frame.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->MdiArea()->setActiveSubWindow(&Window(document));
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static bool Enabled(QWidget& page, int id) { return FindControl(&page, id)->isEnabled(); }
    static QStringList Names(QListWidget* list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        return names;
    }

    std::unique_ptr<CDesktopDocuments> docs;
};

class CStockLensPagesFixture : public CPagesFixture {
protected:
    // No stock lenses of the type: their folder (lensFolder) is removed.
    void ClearStockLenses(uint32_t type)
    {
        Vantor::CError report;
        const Vantor::CSmartPtr<Vantor::IProject> probe =
            Vantor::CApplication::GetInstance().CreateProject(type, false, report);
        lensFolder = Vantor::CApplication::GetInstance().GetStockLensFolder(probe.Get());
        std::error_code error;
        std::filesystem::remove_all(lensFolder, error);
    }
    // A new project of the type made ready by setUp, then its window (document, not modified).
    Vantor::CProject& OpenMade(uint32_t type, const std::function<void(Vantor::CProject&)>& setUp)
    {
        document = &Open(type);
        Vantor::CError report;
        project = Vantor::CApplication::GetInstance().CreateProject(type, false, report);
        auto* made = dynamic_cast<Vantor::CProject*>(project.Get());
        setUp(*made);
        Replace(*document, made);
        document->SetModifiedFlag(false);
        return *made;
    }
    // A stock lens of the project's type; without a description, "<name> description".
    void SaveStockLens(const std::string& name, const std::string& description = {})
    {
        Vantor::CLens lens;
        lens.SetName(name);
        lens.SetDescription(description.empty() ? name + " description" : description);
        Vantor::CError report;
        ASSERT_TRUE(Vantor::CApplication::GetInstance().SaveStockLens(lens, project.Get(), report));
    }

    std::string lensFolder;
    CProjectDoc* document = nullptr;
    Vantor::CSmartPtr<Vantor::IProject> project;
};

} // namespace PagesTesting
