// CApplicationConfiguration: the settings record the application object holds. It names the keys
// under which the program keeps its settings (all at kConfigCurrentUser of the configuration
// store), the program's and the user's folders, the language, the image memory budget, the scratch
// disks, a few processing constants and the image size limits.
//
// Construction reads the settings (missing values take their defaults; nothing is written), chooses
// and loads the language resources, and makes the stored scratch disks the ones in use. Setters
// write through to the store where said; destruction writes nothing. Folder texts end with '/'.
// Built and changed on the main thread; the worker thread reads only values that do not change
// during a run (limits, folders, factors).
#pragma once

#include "engine/foundation/Configuration.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/foundation/files/ScratchDisk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor {

inline constexpr char kProductTitle[] = "Kelvane Quilvant 3";
inline constexpr char kWindowPositionKey[] = "Settings\\WindowPosition";
inline constexpr char kFolderSelectionKey[] = "Settings\\FolderSelection";
inline constexpr char kOptionsKey[] = "Settings\\Options";
inline constexpr char kDebugKey[] = "Settings\\Options\\Debug";
inline constexpr char kFirstTimeKey[] = "Settings\\FirstTime";

inline constexpr int32_t kMessageProgramDescription = 10145;

class CApplicationConfiguration {
public:
    static constexpr int32_t kMaximumImageSide = 100000;
    static constexpr uint64_t kMaximumPixelCount = 10000000000ull;
    static constexpr uint32_t kSystemMemoryReserveMB = 800;
    static constexpr uint32_t kBaseMemoryReserveMB = 112;

    explicit CApplicationConfiguration(IConfiguration& store = GetConfiguration(),
                                       CLanguageLibraries& languages = CLanguageLibraries::Program());
    CApplicationConfiguration(const CApplicationConfiguration&) = delete;
    CApplicationConfiguration& operator=(const CApplicationConfiguration&) = delete;

    IConfiguration& GetStore() const { return *m_store; }

    const std::string& GetMessageText() const { return m_messageText; }

    // Folders.
    const std::string& GetProgramFolder() const { return m_programFolder; }
    const std::string& GetMakerFolder() const { return m_makerFolder; }
    const std::string& GetPackageFolder() const { return m_packageFolder; }
    const std::string& GetDataFolder() const { return m_dataFolder; }
    const std::string& GetCommonDataFolder() const { return m_commonDataFolder; }
    const std::string& GetPanoramaLensFolder() const { return m_panoramaLensFolder; }
    const std::string& GetMosaicLensFolder() const { return m_mosaicLensFolder; }
    const std::string& GetTemplatesFolder() const { return m_templatesFolder; }
    const std::string& GetSamplesFolder() const { return m_samplesFolder; }
    // Makes the data folder and copies the common data folder into it (existing files stay).
    void InstallUserFolders() const;

    // The folders the file dialogs start in. Each is read from the store on first use (default
    // "."). Setting one writes it; while the directories are linked the other follows in memory,
    // and after that the one set no longer follows the other.
    const std::string& GetProjectDirectory();
    const std::string& GetImageDirectory();
    void SetProjectDirectory(const std::string& folder);
    void SetImageDirectory(const std::string& folder);
    void LinkDirectories();
    // Both directories become the samples folder, linked.
    void ResetDirectories();

    // The language resources "zeb3_" + code; the code is kept only when they could be loaded.
    const std::string& GetLanguageCode() const { return m_languageCode; }
    bool SetLanguage(const std::string& code);
    // Told after every switch of the language resources (the desktop's main frame).
    void SetLanguageChangedFunction(LanguageChangedFunction changed) { m_languageChanged = std::move(changed); }

    // Processing constants.
    double GetDiagonalFactor() const { return 0.9; }
    uint8_t GetColorSmoothingPasses() const { return 1; }
    int32_t GetColorCorrectionLimit() const { return 85; }
    int32_t GetSharpeningStrength() const { return m_sharpeningStrength; }
    void SetSharpeningStrength(int32_t strength) { m_sharpeningStrength = strength; }
    bool GetForcedSharpening() const { return m_forcedSharpening; }
    void SetForcedSharpening(bool forced) { m_forcedSharpening = forced; }

    int32_t GetSaveComments() const { return m_saveComments; }
    // Writes "SaveComments" when the value changes.
    void SetSaveComments(int32_t value);

    // Whether bitmap fingerprints include per-tile checksums ("DisableBitmapChecksums" is 0).
    bool AreBitmapChecksumsEnabled() const { return m_bitmapChecksums; }

    // Image memory.
    uint32_t GetImageBufferPercentage() const { return m_imageBufferPercentage; }
    // Writes "RamUsedForImageBuffer" when the percentage changes.
    void SetImageBufferPercentage(uint32_t percentage);
    uint32_t GetDefaultImageBufferPercentage() const;
    // The tile memory budget at start-up.
    uint32_t GetImageBufferMB() const;
    uint32_t GetMinimumImageBufferMB() const;
    uint32_t GetSystemMemoryReserveMB() const { return kSystemMemoryReserveMB; }
    uint32_t GetBaseMemoryReserveMB() const { return kBaseMemoryReserveMB; }
    // The same from given memory sizes: m = the smaller of physical memory and address space.
    // Default: (m - 112) * 100 / m (0 when m <= 112), kept within 50..80.
    static uint32_t DefaultImageBufferPercentage(uint32_t physicalMB, uint32_t virtualMB);
    // Percentage (kept within 10..100) of m, rounded, at most the address space less 800 MB.
    static uint32_t ImageBufferMB(uint32_t physicalMB, uint32_t virtualMB, uint32_t percentage);

    // The scratch disks read at construction. Setting writes "ScratchDisks" (the default scratch
    // disk as "*"; an empty list deletes the value) and keeps the list; the disks in use change at
    // the next start.
    const std::vector<CScratchDisk>& GetScratchDisks() const { return m_scratchDisks; }
    void SetScratchDisks(const std::vector<CScratchDisk>& disks);

    // Image size limits; the tiled bitmaps take them from the image store's settings, where the
    // application publishes them.
    int32_t GetMaximumImageWidth() const { return m_maximumImageWidth; }
    int32_t GetMaximumImageHeight() const { return m_maximumImageHeight; }
    uint64_t GetMaximumPixelCount() const { return m_maximumPixelCount; }
    void SetImageSizeLimits();

private:
    void SelectLanguage();
    void ReadScratchDisks();

    IConfiguration* m_store;
    CLanguageLibraries* m_languages;
    LanguageChangedFunction m_languageChanged;

    std::string m_messageText;
    std::string m_projectDirectory;
    std::string m_imageDirectory;
    std::string m_programFolder;
    std::string m_makerFolder;
    std::string m_packageFolder;
    std::string m_dataFolder;
    std::string m_commonDataFolder;
    std::string m_panoramaLensFolder;
    std::string m_mosaicLensFolder;
    std::string m_templatesFolder;
    std::string m_samplesFolder;
    std::string m_languageCode = kDefaultLanguageCode;
    bool m_projectFollowsImage = true;
    bool m_imageFollowsProject = true;
    int32_t m_sharpeningStrength = 400;
    bool m_forcedSharpening = false;
    int32_t m_saveComments = -1;
    bool m_bitmapChecksums = true;
    uint32_t m_imageBufferPercentage = 0;
    std::vector<CScratchDisk> m_scratchDisks;
    int32_t m_maximumImageWidth = kMaximumImageSide;
    int32_t m_maximumImageHeight = kMaximumImageSide;
    uint64_t m_maximumPixelCount = kMaximumPixelCount;
};

} // namespace Vantor
