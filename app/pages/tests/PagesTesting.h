// A frame with the documents of the program and the project pages installed, in which tests open
// project windows of any type and reach their view and pages.
#pragma once

#include "FrameTesting.h"

#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/ProjectChildFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectView.h"
#include "app/pages/PageDialogs.h"
#include "app/pages/ProjectPages.h"
#include "app/widgets/ControlId.h"

#include <QApplication>
#include <QMdiArea>
#include <QTabWidget>
#include <QTest>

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

    std::unique_ptr<CDesktopDocuments> docs;
};

} // namespace PagesTesting
