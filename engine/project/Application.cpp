#include "engine/project/Application.h"

#include "engine/bitmapio/ImageFileServices.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/Task.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectType.h"
#include "platform/sysinfo/SystemInfo.h"

namespace Vantor {

namespace {

constexpr const char* kBuiltInTemplates[] = {"HTML_PTViewer.htm", "HTML_Quicktime.htm"};

IConfiguration& StoreOf(const SApplicationEnvironment& environment)
{
    return environment.store ? *environment.store : Vantor::GetConfiguration();
}

CLanguageLibraries& LanguagesOf(const SApplicationEnvironment& environment)
{
    return environment.languages ? *environment.languages : CLanguageLibraries::Program();
}

} // namespace

CApplication& CApplication::GetInstance()
{
    // The static holds the one reference; its destructor runs as the exit handler.
    static const CSmartPtr<CApplication> instance = MakeCounted<CApplication>();
    return *instance;
}

CApplication::CApplication(const SApplicationEnvironment& environment)
    : m_configuration(StoreOf(environment), LanguagesOf(environment)),
      m_createProject(environment.createProject ? environment.createProject : ProjectCreator(CreateBuiltInProject))
{
    CError dropped;
    m_configuration.SetImageSizeLimits();
    SetBitmapSizeLimits({m_configuration.GetMaximumPixelCount(),
                         static_cast<uint32_t>(m_configuration.GetMaximumImageWidth()),
                         static_cast<uint32_t>(m_configuration.GetMaximumImageHeight())});
    SetBitmapChecksumsEnabled(m_configuration.AreBitmapChecksumsEnabled());
    CleanUpScratchDisks();
    LoadTemplates(m_templateReport);
    SetApplicationType(kApplicationGUI);
    m_workerThread = MakeCounted<CWorkerThread>();
    StartTaskThread(m_workerThread, dropped);
}

CApplication::~CApplication()
{
    CleanUpScratchDisks();
    StopBackgroundThreads();
    SetTemplateFormats({}); // the records go with the templates
    m_templates.clear();
    m_workerThread.Reset();
    if (m_tileMemoryManager && GetDefaultTileMemoryManager().Get() == m_tileMemoryManager.Get())
        SetDefaultTileMemoryManager(nullptr);
    m_tileMemoryManager.Reset();
}

void CApplication::SetApplicationType(int32_t type)
{
    m_applicationType = type;
    m_couldUseGUI = type == kApplicationGUI;
    SetProcessCouldUseGUI(m_couldUseGUI);
}

void CApplication::SetTileMemoryManager(CTileMemoryManager* manager)
{
    m_tileMemoryManager = manager;
    SetDefaultTileMemoryManager(manager);
}

void CApplication::CreateTileMemoryManager(uint32_t budgetMB)
{
    SetTileMemoryManager(MakeCounted<CTileMemoryManager>(budgetMB));
}

void CApplication::QueueTask(CTask* task)
{
    const CSmartPtr<CTask> keep(task);
    m_workerThread->AddTask(task);
}

bool CApplication::CancelTask(CTask* task)
{
    return m_workerThread->RemoveTask(task);
}

void CApplication::StopBackgroundThreads()
{
    if (m_workerThread) m_workerThread->Stop();
    if (m_tileMemoryManager) m_tileMemoryManager->StopSaving();
}

void CApplication::LoadTemplates(CError& report)
{
    TemplateFormatList templates;
    std::vector<const CBitmapFileFormat*> formats;
    const auto keep = [&](TemplateFormatList loaded) {
        for (CSmartPtr<ITemplateFormat>& format : loaded) {
            if (!format) continue;
            formats.push_back(format->GetFormatRecord());
            templates.push_back(std::move(format));
        }
    };
    const std::string& folder = m_configuration.GetTemplatesFolder();
    std::vector<std::string> names;
    Platform::FindFiles(names, folder + "*");
    for (const std::string& name : names) keep(LoadTemplateFormatsFromFile(folder + name, report));
    for (const char* name : kBuiltInTemplates) keep(LoadTemplateFormatsFromResource(name));
    // The new records are published before the old ones are released: the list never points at
    // released records.
    SetTemplateFormats(formats);
    m_templates.swap(templates);
}

CSmartPtr<IProject> CApplication::CreateProject(uint32_t type, bool loadSettings, CError& report)
{
    if (!IsKnownProjectType(type)) {
        report.AddError(kMessageUnknownProjectType);
        return nullptr;
    }
    CSmartPtr<IProject> project = m_createProject(type);
    if (!project) {
        report.AddErrorFormatted(kMessageProjectTypeNotAvailable, type);
        return nullptr;
    }
    project->SetApplication(this);
    project->SetLoadSettings(loadSettings);
    if (loadSettings) project->LoadAllSettings(report);
    else project->ResetToDefaults();
    return project;
}

void CApplication::SaveProject(const std::string& path, IProject& project, CError& report)
{
    SaveProjectFile(path, project, 0, report);
}

bool CApplication::TestFirstTimeGUIShown()
{
    return TestFirstTime("FirstTimeGUIShown");
}

bool CApplication::TestFirstTimeForSetDefaultDir()
{
    return TestFirstTime("FirstTimeForSetDefaultDir");
}

bool CApplication::TestFirstTime(const char* valueName)
{
    constexpr int32_t kSeen = 3;
    IConfiguration& store = m_configuration.GetStore();
    if (store.ReadInt(kConfigCurrentUser, kFirstTimeKey, valueName, 0) == kSeen) return false;
    store.WriteInt(kConfigCurrentUser, kFirstTimeKey, valueName, kSeen);
    return true;
}

} // namespace Vantor
