// CApplication: the engine's one application object, reached through GetInstance by every way into
// the program (desktop, command-line batch run, automation, movie child).
//
// It owns the configuration record, the engine worker thread on which project runs and other long
// tasks go, the process-wide tile memory manager once start-up hands it over, and the templates
// whose output formats the image file libraries offer. It is the project factory and the entry
// point for project files and stock lenses.
//
// Construction, in this order: the configuration record (which loads the language resources), the
// image size limits (published to the image store), the clean-up of temporary files that earlier
// runs left on the scratch disks, the templates, application type 2, and the worker thread,
// started. What loading the templates reported is kept (GetTemplateReport), so that each way into
// the program can show it; errors of the other steps are dropped. Destruction: scratch-disk
// clean-up, the background threads stopped, the templates, the worker thread and the tile memory
// manager released (and withdrawn from the image store when it is still the default there), then
// the configuration.
//
// Created and destroyed on the main thread. Queueing and cancelling tasks happen on the main
// thread under the execution lock; the worker's queue has its own lock.
#pragma once

#include "engine/foundation/DesktopFrameServices.h" // CouldUseGUI, which follows the type
#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/WorkerThread.h"
#include "engine/project/ApplicationConfiguration.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectFileServices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor {

class CLens;
class CTileMemoryManager;
class IProject;

// Run modes; 5 (movie child) and 6 (batch run driven by an outside harness) have no name.
enum EApplicationType : int32_t {
    kApplicationRegister = 0,
    kApplicationGUI = 2,
    kApplicationCommandLine = 3,
    kApplicationOleAutomation = 4,
    kApplicationMovieChild = 5,
    kApplicationHarnessBatch = 6,
};

inline constexpr int32_t kMessageUnknownProjectType = 10235;
inline constexpr int32_t kMessageProjectTypeNotAvailable = 10741;

// What an application is made from; tests give their own.
struct SApplicationEnvironment {
    IConfiguration* store = nullptr;         // null: GetConfiguration()
    CLanguageLibraries* languages = nullptr; // null: the program's
    ProjectCreator createProject;            // empty: CreateBuiltInProject
};

class CApplication : public CRefCount {
public:
    // Made on the first call (on the main thread during start-up); released at program exit.
    static CApplication& GetInstance();

    explicit CApplication(const SApplicationEnvironment& environment = {});
    ~CApplication() override;
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    CApplicationConfiguration& GetConfiguration() { return m_configuration; }
    const CApplicationConfiguration& GetConfiguration() const { return m_configuration; }

    int32_t GetApplicationType() const { return m_applicationType; }
    // Could-use-GUI, here and process-wide, becomes true for type 2 and false otherwise.
    void SetApplicationType(int32_t type);
    bool GetCouldUseGUI() const { return m_couldUseGUI; }
    // This object's flag alone.
    void SetCouldUseGUI(bool couldUseGUI) { m_couldUseGUI = couldUseGUI; }

    // Keeps the manager and makes it the image store's default for new bitmaps.
    void SetTileMemoryManager(CTileMemoryManager* manager);
    // A new manager with a budget of that many MiB, set as above.
    void CreateTileMemoryManager(uint32_t budgetMB);
    CTileMemoryManager* GetTileMemoryManager() const { return m_tileMemoryManager.Get(); }

    CWorkerThread* GetWorkerThread() const { return m_workerThread.Get(); }
    void QueueTask(CTask* task);
    // True when the task was still waiting in the queue and is removed; false when it runs or is gone.
    bool CancelTask(CTask* task);
    // Stops the worker thread (waits for its running task, drops the queued ones), then the tile
    // memory manager's saving. A second call finds nothing running.
    void StopBackgroundThreads();

    // Rebuilds the template list from the templates folder and the two built-in templates, and
    // publishes their formats to the image file libraries.
    void LoadTemplates(CError& report);
    const TemplateFormatList& GetTemplates() const { return m_templates; }
    // The messages of the templates' loading at construction (files that could not be read,
    // templates that offer no format).
    const CError& GetTemplateReport() const { return m_templateReport; }

    // Null with kMessageUnknownProjectType for a type outside 1 to 9, null with
    // kMessageProjectTypeNotAvailable for a type not built into the program. Otherwise the project
    // takes the user's saved settings (loadSettings) or the fixed defaults.
    CSmartPtr<IProject> CreateProject(uint32_t type, bool loadSettings, CError& report);

    // Stock lenses live in the mosaic lens folder for mosaic projects and in the panorama lens
    // folder for any other project (also for none).
    const std::string& GetStockLensFolder(const IProject* project) const;
    // The stock lens file of a name: folder + name + ".lens". False, with the message, when the
    // name is not a plain file name (StockLensName.h); every use of a lens name as a file goes
    // through here.
    bool GetStockLensPath(const std::string& name, const IProject* project, std::string& path, CError& report) const;
    bool IsStockLensFolderEmpty(const IProject* project) const;
    // The names of the stock lens files, in directory order; files whose names could not be used
    // are left out.
    std::vector<std::string> GetStockLensNames(const IProject* project) const;
    bool LoadStockLens(const std::string& name, CLens& lens, const IProject* project, CError& report);
    // False at once for a lens without a name; otherwise true when the report holds no error after
    // the lens was written (errors it held before count too).
    bool SaveStockLens(const CLens& lens, const IProject* project, CError& report);
    void DeleteStockLens(const std::string& name, const IProject* project, CError& report);

    // Reads a project file; null when it could not be loaded, which is also when reading it added
    // an error (a damaged document leaves only part of a project). A lens that came with the project
    // and is not a stock lens yet is saved as one; when a stock lens of its name (in any case)
    // exists, that stock lens replaces the project's lens data. The project is returned even when
    // that step failed (its messages are in the report).
    CSmartPtr<IProject> OpenProject(const std::string& path, CError& report);
    void SaveProject(const std::string& path, IProject& project, CError& report);

    // True only the first time they are ever asked for the current user.
    bool TestFirstTimeGUIShown();
    bool TestFirstTimeForSetDefaultDir();

    // True while a scanner acquisition runs (the desktop then keeps its main window open).
    bool IsAcquiringImages() const { return m_acquiringImages; }
    void SetAcquiringImages(bool acquiring) { m_acquiringImages = acquiring; }
    // True while dropped markers are refined automatically (Ctrl during a drag switches it).
    bool GetMarkerDropMode() const { return m_markerDropMode; }
    void SetMarkerDropMode(bool on) { m_markerDropMode = on; }

    // Appends the text form (lines ended by CR LF) to text and replaces xml with the XML form.
    void GetStateReport(std::string& text, std::string& xml) const;

private:
    // The stock lens files' names without the extension (the names made files hold not read).
    std::vector<std::string> GetStockLensFileNames(const IProject* project) const;
    bool TestFirstTime(const char* valueName);

    int32_t m_applicationType = kApplicationGUI;
    bool m_couldUseGUI = false;
    bool m_acquiringImages = false;
    bool m_markerDropMode = false;
    CApplicationConfiguration m_configuration;
    ProjectCreator m_createProject;
    CSmartPtr<CTileMemoryManager> m_tileMemoryManager;
    CSmartPtr<CWorkerThread> m_workerThread;
    TemplateFormatList m_templates;
    CError m_templateReport;
};

} // namespace Vantor
