// Stand-ins for the windows the main frame works with (the project window with its document, view
// and child frame; the image windows; the schedule dialog) and a project whose run is scripted.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/FrameSeams.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <QMdiSubWindow>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace FrameTesting {

using Vantor::CSmartPtr;

// A run that reports a little progress and leaves a result bitmap, or runs until it is stopped.
class CScriptedProject : public Vantor::CProject {
public:
    explicit CScriptedProject(uint32_t type = Vantor::PT_PANORAMA_STITCHING_1_ROW) : CProject(type) {}
    CSmartPtr<CProject> Clone() const override
    {
        auto copy = Vantor::MakeCounted<CScriptedProject>(GetProjectType());
        copy->CopyFrom(*this);
        copy->untilStopped = untilStopped;
        copy->runErrors = runErrors;
        return copy;
    }
    int32_t GetPanoramaSubtype() const override { return subtype; }
    void Validate(Vantor::CError& report) override { report.Append(validation); }
    void Execute(Vantor::CProgressNotifier& notifier, Vantor::CError& report, int32_t) override
    {
        notifier.SetText("Stitching");
        for (int i = 0; untilStopped && notifier.SetProgress(0.5); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        notifier.SetProgress(1.0);
        report.Append(runErrors);
        if (runErrors.HasErrors()) return;
        Vantor::CError errors;
        GetResult().bitmap = Vantor::CMultiResolutionBitmap::Create({8, 8}, Vantor::kPixelGrey8, 0, nullptr, errors);
    }

    Vantor::CError validation;
    Vantor::CError runErrors;
    bool untilStopped = false;
    int32_t subtype = Vantor::kSubtypeOneRow;
};

class CTarget : public CCommandTarget {};

// The project child frame: an MDI window routing through its view's and document's targets.
class CFakeChildFrame : public QMdiSubWindow, public IProjectChildFrame, public CCommandTarget {
public:
    QMdiSubWindow* GetWindow() override { return this; }
    std::vector<CCommandTarget*> GetCommandChain() override { return {&viewTarget, &documentTarget, this}; }

    CTarget viewTarget;
    CTarget documentTarget;
};

class CFakeProjectDocument : public IProjectDocument, public IProjectView {
public:
    explicit CFakeProjectDocument(Vantor::IProject* project, bool withChildFrame = true) : project(project)
    {
        if (withChildFrame) childFrame = new CFakeChildFrame;
    }
    Vantor::IProject* GetProject() override { return project.Get(); }
    void SetModifiedFlag(bool on) override { modified = on; }
    bool SaveModified() override { return saveAnswer; }
    IProjectView* GetView() override { return this; }
    IProjectChildFrame* GetChildFrame() override { return childFrame; }
    bool ValidatePages() override
    {
        ++validations;
        return pagesValid;
    }
    void RefreshPages(int hint) override { hints.push_back(hint); }
    void RebuildPages() override { ++rebuilds; }

    int CountHints(int hint) const { return int(std::count(hints.begin(), hints.end(), hint)); }

    CSmartPtr<Vantor::IProject> project;
    CFakeChildFrame* childFrame = nullptr; // owned by the MDI area once added
    bool modified = false;
    bool saveAnswer = true;
    bool pagesValid = true;
    int validations = 0;
    int rebuilds = 0;
    std::vector<int> hints;
};

class CFakeImageWindows : public IImageWindows {
public:
    bool CloseImageWindow(Vantor::CSerialNumber) override
    {
        ++closeRequests;
        if (closeAnswer) resultWindowOpen = false;
        return closeAnswer;
    }
    bool HasImageWindow(Vantor::CSerialNumber) override { return resultWindowOpen; }
    void RefreshImageWindows() override { ++refreshes; }
    void OpenPendingImageWindows(Vantor::IProgressHandler*) override { ++pendingOpens; }
    bool OpenResultWindow(Vantor::CImage* preview, const CSmartPtr<Vantor::CImage::CImageState>&) override
    {
        ++resultWindows;
        resultWindowOpen = preview != nullptr;
        return resultWindowOpen;
    }
    int CountImageDocuments() override { return documents; }
    bool IsImageWindowActive() override { return imageWindowActive; }
    std::vector<bool> GetImageDocModifiedFlags() override { return modifiedFlags; }
    // The image questions: each modified document is saved (its flag goes) unless cancelled.
    bool SaveModifiedImageDocs() override
    {
        ++imageQuestions;
        if (!saveImagesAnswer) return false;
        modifiedFlags.assign(modifiedFlags.size(), false);
        return true;
    }
    void RestoreImageDocModifiedFlags(const std::vector<bool>& flags) override { modifiedFlags = flags; }

    bool closeAnswer = true;
    bool resultWindowOpen = false;
    int closeRequests = 0;
    int refreshes = 0;
    int pendingOpens = 0;
    int resultWindows = 0;
    int documents = 0;
    bool imageWindowActive = false;
    std::vector<bool> modifiedFlags;
    bool saveImagesAnswer = true;
    int imageQuestions = 0;
};

class CFakeScheduleDialog : public IScheduleDialog {
public:
    bool Ask(SScheduleFields& fields) override
    {
        shown = fields;
        ++asked;
        if (ok) fields = chosen;
        return ok;
    }
    bool ok = true;
    SScheduleFields chosen;
    SScheduleFields shown;
    int asked = 0;
};

} // namespace FrameTesting
