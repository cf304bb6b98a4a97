// IProject: the interface of every project: its type, the options every project type shares (plain
// fields named like the elements of the project file, each with a plain getter and setter), the
// result of its last run, and the operations the application object and the project's users call.
// CProject (ProjectBase.h) is the base class that holds the lens, the images and the flags; every
// project type derives from it.
//
// Only three setters do more than store: SetWrapping360 checks the flags, SetImageBlending keeps the
// factor in 0..1 and SetSourceImageRotation (CProject) turns the flag locations. Out-of-range
// values are otherwise stored as given; the checks before a run judge them.
//
// A project is reference counted and edited on the thread that owns it (the main thread); a run
// works on a clone (the execution copy) on the application's worker thread. ITaskTermination
// answers whether a run of it must stop.
//
// Execution (ProjectExecution.cpp): StartExecution clones the project under the execution lock,
// links the copy to it, marks both queued and queues a CProjectExecutionTask that carries the
// copy. On the worker thread the copy is prepared and executed; every failure becomes a message in
// the run's report. The worker never writes the source project beyond its running state: it leaves
// the finished copy with the source, and the owner thread takes the result over with
// TakeOverFinishedRun (also done by the next StartExecution), under the execution lock. A
// one-column panorama runs as a row of turned images; its result is turned back on the worker
// before it is handed back, whatever kind of run it was.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/Task.h"
#include "engine/foundation/files/PathName.h"
#include "engine/project/ImageNumberInformation.h"
#include "engine/project/Log.h"
#include "engine/project/ProjectResult.h"

#include <cstdint>
#include <string>

namespace Vantor {

class CApplication;
class CLens;
class CProgressNotifier;
class CProjectExecutionTask;
class IProgressHandler;

// Run kinds.
inline constexpr int32_t kRunPreview = 0;
inline constexpr int32_t kRunFull = 1;

// Termination reasons.
inline constexpr int32_t kNotTerminated = 0;
inline constexpr int32_t kTerminatedByUser = 1;
inline constexpr int32_t kTerminatedByFailure = 2;

// A run was asked for while one of the project is queued or executing.
inline constexpr int32_t kMessageProjectAlreadyRunning = 10803;

// Mode of the flag checks that the project's own operations use: drop locations in images that
// left the project (2) and let the project types complete missing flags (1).
inline constexpr int32_t kCheckFlagsDefault = 3;

// PreviewSize codes.
enum EPreviewSize : int32_t {
    kPreviewDefault = 0,
    kPreview10Percent = 1,
    kPreview25Percent = 2,
    kPreview50Percent = 3,
    kPreviewFixedWidth = 4,
    kPreviewFixedHeight = 5,
};

// Today's local date at 23:59:00, as seconds since 1970.
int64_t GetDefaultStartTime();

class IProject : public ITaskTermination, public IImageNumberInformation {
public:
    // The application may be null: the process's one (CApplication::GetInstance) is used when it is
    // first needed.
    explicit IProject(uint32_t projectType, CApplication* application = nullptr);
    // Unlinks the project from its source or its execution copy; a copy that dies before it ran
    // leaves its source idle.
    ~IProject() override;
    IProject(const IProject&) = delete;
    IProject& operator=(const IProject&) = delete;

    CApplication& GetApplication() const;
    void SetApplication(CApplication* application) { m_application = application; }

    uint32_t GetProjectType() const { return m_projectType; }
    // Only 1 to 2, 3 to 4 and 6 to 7 are made (the one-column types run as rows), each after
    // SwapRowsAndColumns; the current type again is true without change; anything else false.
    virtual bool SetProjectType(uint32_t type, CError& report);
    virtual void SwapRowsAndColumns() {}
    // 0 none, 1 equirectangular, 2 rectilinear (mosaic), 4 vertical equirectangular.
    virtual int32_t GetOutputProjection() const { return 0; }
    // Keeps 0, 1, 2, 3, 5, 6, 8, 100 and 101 and stores 0 for any other value, then checks the
    // flags (mode 3) and returns that result.
    virtual bool SetNumberOfFlagsToUse(uint32_t count);

    // Set by the factory: true when the project took the settings the user last saved.
    bool GetLoadSettings() const { return m_loadSettings; }
    void SetLoadSettings(bool loadSettings) { m_loadSettings = loadSettings; }

    // The project lens; null for a project without one.
    virtual CLens* GetLens() const = 0;
    // Replaces the project lens's data with the stock lens of that name; false with the messages
    // in the report when it could not be read.
    virtual bool LoadLensByName(const std::string& name, CError& report) = 0;
    // The settings last saved in the configuration store for this kind of project.
    virtual void LoadAllSettings(CError& report) = 0;
    virtual void SaveAllSettings() = 0;
    // The program's fixed defaults for this kind of project.
    virtual void ResetToDefaults() = 0;
    // Brings the flags in line with the images (mode bits as kCheckFlagsDefault), messages dropped.
    virtual bool CheckFlagsNoReport(int32_t mode) = 0;
    // The checks before a run; Validate adds the flag checks when they found no error.
    virtual void Validate(CError& report) = 0;
    virtual void CheckBeforeExecution(CError& report) = 0;
    // 0 one row or not a panorama, 1 one column, 2 several rows.
    virtual int32_t GetPanoramaSubtype() const = 0;
    // Turns the flag locations by the change and keeps the angle; false for an angle that is not a
    // multiple of 90.
    virtual bool SetSourceImageRotation(int32_t degrees) = 0;

    // --- Execution. Called on the owner thread unless said otherwise.

    // Queues a run of a clone of this project on the application's worker thread. A finished run
    // still waiting is taken over first. False, with kMessageProjectAlreadyRunning, while a run is
    // queued or executing. The report receives the run's messages: leave it alone until the
    // handler's OnEnd (or until the project is idle again).
    bool StartExecution(IProgressHandler* handler, int32_t runKind, CError& report);
    // 0 clears an earlier request, 1 asks a run to stop, 2 marks it failed. With an execution copy
    // the copy takes the reason, and a copy still queued is taken out of the queue (the project is
    // idle at once and no result follows); without one this project keeps it.
    void Terminate(int32_t reason);
    // This project's own reason is 1 or 2. Any thread.
    bool IsTerminated();
    bool IsTerminationRequested() override { return IsTerminated(); }
    int32_t GetTerminationReason();
    bool IsQueued();
    bool IsExecuting();
    // A run has ended and its result waits to be taken over.
    bool HasFinishedRun();
    // Takes over the result of a finished run, under the execution lock: the result, and after a
    // preview run with the automatic search and no errors, the positions that the run gave the
    // flag locations marked when it started. False when no run waits.
    bool TakeOverFinishedRun();

    // The run body: on the execution copy (worker thread), or directly on a project with no copy
    // (the command-line batch run, which then has the result at once).
    void RunExecution(CError& report, IProgressHandler* handler, int32_t runKind);
    // The one-column types become the matching one-row types (their images turned by 90 degrees).
    virtual void PrepareForExecution(int32_t runKind);
    // The project type's run.
    virtual void Execute(CProgressNotifier& notifier, CError& report, int32_t runKind) = 0;
    // The subtype the project had when the run in progress started, before PrepareForExecution.
    int32_t GetRunSubtype() const { return m_runSubtype; }
    // On an execution copy, the project it was made from until the run has ended; else null.
    CSmartPtr<IProject> GetExecutionSource();

    void SetLog(ILog* log) { m_log = log; }
    ILog* GetLog() const { return m_log.Get(); }
    // Level 0, while the log is set and enabled.
    template <class... A>
    void LogMessage(int32_t messageId, const A&... args)
    {
        if (!m_log || !m_log->IsEnabled()) return;
        std::string text;
        FormatMessageText(text, messageId, args...);
        m_log->Write(0, text.c_str());
    }
    // Level 1, at most 1023 characters, whenever a log is set.
    void WriteReport(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Copies the path, the application, every option except the type and modifiedWhileLoading, and
    // the result.
    void CopySettingsFrom(const IProject& other);

    const CProjectResult& GetResult() const { return m_result; }
    CProjectResult& GetResult() { return m_result; }
    void ResetResult() { m_result.Reset(); }

    const CPathName& GetProjectPath() const { return m_projectPath; }
    void SetProjectPath(const std::string& path) { m_projectPath.Set(path); }

    bool GetAntiAliasing() const { return m_antiAliasing; }
    void SetAntiAliasing(bool value) { m_antiAliasing = value; }
    bool GetAdjustColors() const { return m_adjustColors; }
    void SetAdjustColors(bool value) { m_adjustColors = value; }
    bool GetAlignImages() const { return m_alignImages; }
    void SetAlignImages(bool value) { m_alignImages = value; }
    bool GetAlignRowsHorizontally() const { return m_alignRowsHorizontally; }
    void SetAlignRowsHorizontally(bool value) { m_alignRowsHorizontally = value; }
    bool GetTiltRollOverwriteStockLens() const { return m_tiltRollOverwriteStockLens; }
    void SetTiltRollOverwriteStockLens(bool value) { m_tiltRollOverwriteStockLens = value; }
    bool GetUseCorrectionLens() const { return m_useCorrectionLens; }
    void SetUseCorrectionLens(bool value) { m_useCorrectionLens = value; }
    bool GetWrapping360() const { return m_wrapping360; }
    // Stores the flag, then checks the flags (mode 3).
    void SetWrapping360(bool value);
    bool GetSharpenResultingImage() const { return m_sharpenResultingImage; }
    void SetSharpenResultingImage(bool value) { m_sharpenResultingImage = value; }
    bool GetAutoCrop() const { return m_autoCrop; }
    void SetAutoCrop(bool value) { m_autoCrop = value; }
    double GetImageBlending() const { return m_imageBlending; }
    // Below 0 gives 0, above 1 gives 1 (a NaN gives 0).
    void SetImageBlending(double value);
    bool GetLockFlags() const { return m_lockFlags; }
    void SetLockFlags(bool value) { m_lockFlags = value; }
    bool GetTimer() const { return m_timer; }
    void SetTimer(bool value) { m_timer = value; }
    int64_t GetStartTime() const { return m_startTime; }
    void SetStartTime(int64_t seconds) { m_startTime = seconds; }
    int32_t GetSourceImageRotation() const { return m_sourceImageRotation; }
    uint32_t GetNumberOfFlagsToUse() const { return m_numberOfFlagsToUse; }
    // numberOfFlagsToUse, except that 100 (automatic) gives 1 with alignImages and 2 without.
    uint32_t GetEffectiveNumberOfFlagsToUse() const;
    int32_t GetMainRow() const { return m_mainRow; }
    void SetMainRow(int32_t row) { m_mainRow = row; }
    int32_t GetPreviewSize() const { return m_previewSize; }
    void SetPreviewSize(int32_t code) { m_previewSize = code; }
    int32_t GetPreviewWidthOrHeight() const { return m_previewWidthOrHeight; }
    void SetPreviewWidthOrHeight(int32_t pixels) { m_previewWidthOrHeight = pixels; }
    bool GetOverwriteFirstImagePosition() const { return m_overwriteFirstImagePosition; }
    void SetOverwriteFirstImagePosition(bool value) { m_overwriteFirstImagePosition = value; }
    bool GetModifiedWhileLoading() const { return m_modifiedWhileLoading; }
    void SetModifiedWhileLoading(bool value) { m_modifiedWhileLoading = value; }
    bool GetWorkInternallyIn16Bits() const { return m_workInternallyIn16Bits; }
    void SetWorkInternallyIn16Bits(bool value) { m_workInternallyIn16Bits = value; }

protected:
    // A clone for a run; the project's own flag locations are marked (kFlagLocationExecuted).
    // Called under the execution lock.
    virtual CSmartPtr<IProject> MakeExecutionCopy() = 0;
    // The hand-back of a finished run, under the execution lock on the owner thread (executed is
    // null after a run without a copy). The base takes over the executed project's result.
    virtual void OnExecutionFinished(IProject* executed, bool runHadErrors, int32_t runKind);

    // The stored rotation alone; CProject::SetSourceImageRotation moves the flags first.
    void StoreSourceImageRotation(int32_t degrees) { m_sourceImageRotation = degrees; }
    void StoreNumberOfFlagsToUse(uint32_t count) { m_numberOfFlagsToUse = count; }

private:
    // What a finished copy leaves with its source.
    struct SFinishedRun {
        CSmartPtr<IProject> executed;
        int32_t runKind = kRunPreview;
        bool hadErrors = false;
    };

    // The finishing steps of a run: the result of a one-column panorama turned back (on this
    // project alone), then the hand-back and the running marks cleared under the lock. An
    // exception of unknown kind from the turn goes on after them.
    void FinishRun(CError& report, CProgressNotifier& notifier, int32_t runKind);
    void TurnResultBack(CError& report, CProgressNotifier& notifier);

    // Guarded by ExecutionLock().
    IProject* m_executionCopy = nullptr;   // on a source: its copy while one is linked
    CSmartPtr<IProject> m_sourceProject;   // on a copy: its source until the run has ended
    CProjectExecutionTask* m_task = nullptr; // on a queued copy: the task that carries it
    int32_t m_terminationReason = kNotTerminated;
    bool m_executing = false;
    bool m_queued = false;
    SFinishedRun m_finishedRun;
    // Of the run in progress, on the thread that runs it.
    int32_t m_runSubtype = 0;
    CSmartPtr<CMultiResolutionBitmap> m_runStartBitmap;
    CSmartPtr<ILog> m_log;

    CProjectResult m_result;
    CApplication* m_application;
    CPathName m_projectPath;
    uint32_t m_projectType;
    bool m_loadSettings = false;
    bool m_antiAliasing = true;
    bool m_adjustColors = true;
    bool m_alignImages = false;
    bool m_alignRowsHorizontally = false;
    bool m_tiltRollOverwriteStockLens = false;
    bool m_useCorrectionLens = true;
    bool m_wrapping360 = false;
    bool m_sharpenResultingImage = true;
    bool m_autoCrop = false;
    double m_imageBlending = 0.4;
    bool m_lockFlags = false;
    bool m_timer = false;
    int64_t m_startTime;
    int32_t m_sourceImageRotation = 0;
    uint32_t m_numberOfFlagsToUse = 0;
    int32_t m_mainRow = 0;
    int32_t m_previewSize = kPreviewDefault;
    int32_t m_previewWidthOrHeight = 0;
    bool m_overwriteFirstImagePosition = false;
    bool m_modifiedWhileLoading = false;
    bool m_workInternallyIn16Bits = false;
};

} // namespace Vantor
