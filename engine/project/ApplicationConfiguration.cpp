/*
 * Fills the settings record from the configuration store at construction and writes options,
 * scratch disks and directories back as soon as their setters run. The constructor resolves the
 * folder paths, then loads the language resources, and only then reads the memory percentage, the
 * scratch disks and the flags. The project and image directories are read on first use instead,
 * and two flags decide whether setting one also changes the other in memory. The memory figures
 * come from static functions that take the sizes as arguments; the member versions pass in what
 * the system reports.
 */
#include "engine/project/ApplicationConfiguration.h"

#include "engine/foundation/Messages.h"
#include "engine/foundation/StandardFolders.h"
#include "engine/foundation/files/FolderTree.h"
#include "engine/foundation/files/PathName.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/xdg/XdgFolders.h"

#include <algorithm>

namespace Vantor {

namespace {

constexpr char kMaker[] = "Kelvane";
constexpr char kProductFolder[] = "Quilvant 3 trial";
constexpr char kPackageName[] = "zeb3trial.msi";

constexpr char kImageBufferValue[] = "RamUsedForImageBuffer";
constexpr char kSaveCommentsValue[] = "SaveComments";
constexpr char kScratchDisksValue[] = "ScratchDisks";
constexpr char kDisableChecksumsValue[] = "DisableBitmapChecksums";
constexpr char kProjectDirectoryValue[] = "ProjectDirectory";
constexpr char kImageDirectoryValue[] = "ImageDirectory";
// Stands for the default scratch disk in the stored list.
constexpr char kDefaultScratchDiskName[] = "*";

// Folder texts are joined by plain concatenation, so the separator must be there exactly once:
// "/a/b" becomes "/a/b/", and "/a/b/" stays as it is. An empty text becomes "/".
std::string WithSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Text of nothing but white space gives an empty string; without that test, substr would get npos
// as its start and throw. " fr\r\n" gives "fr".
std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

uint32_t SmallerMemoryMB(uint32_t physicalMB, uint32_t virtualMB)
{
    return std::min(physicalMB, virtualMB);
}

} // namespace

CApplicationConfiguration::CApplicationConfiguration(IConfiguration& store, CLanguageLibraries& languages)
    : m_store(&store), m_languages(&languages)
{
    m_programFolder = CPathName(GetExecutablePath()).GetFolder();
    m_makerFolder = GetLocalAppDataFolder(kMaker, "");
    m_packageFolder = GetProgramFilesFolder(kMaker, kProductFolder, kPackageName);
    // The user's data folder is the one the program's folders are redirected with.
    m_dataFolder = WithSeparator(Platform::UserDataFolder().string());
    m_commonDataFolder = GetCommonAppDataFolder(kMaker, kProductFolder);
    // This and the next three need m_dataFolder set and ended with '/'.
    m_panoramaLensFolder = m_dataFolder + "Panorama Lens Definitions/";
    m_mosaicLensFolder = m_dataFolder + "Mosaic Lens Definitions/";
    m_templatesFolder = m_dataFolder + "Templates/";
    m_samplesFolder = m_dataFolder + "Samples/";

    // Comes before FormatMessageText, so the chosen language resources are in place when the
    // program description is formatted.
    SelectLanguage();
    FormatMessageText(m_messageText, kMessageProgramDescription);

    const uint32_t stored = m_store->ReadInt(kConfigCurrentUser, kOptionsKey, kImageBufferValue,
                                             static_cast<int32_t>(GetDefaultImageBufferPercentage()));
    // A stored 5 counts as 10 and a stored 250 as 100. The corrected value stays in memory and is
    // not written back.
    m_imageBufferPercentage = std::clamp<uint32_t>(stored, 10, 100);

    ReadScratchDisks();
    m_bitmapChecksums = m_store->ReadInt(kConfigCurrentUser, kDebugKey, kDisableChecksumsValue, 0) == 0;
    // The cast brings the -1 used for a missing value back to a signed number.
    m_saveComments = static_cast<int32_t>(m_store->ReadInt(kConfigCurrentUser, kOptionsKey, kSaveCommentsValue, -1));
}

void CApplicationConfiguration::SelectLanguage()
{
    std::vector<std::string> installed;
    m_languages->GetInstalledLanguages(installed, kLanguagePrefix, true);
    // ChooseLanguage thus gets at least one candidate, even when no language library is found.
    if (installed.empty()) installed.emplace_back(kDefaultLanguageCode);
    // The language file is edited by hand too: a line end or spaces around the code do not count.
    const std::string chosen = Trimmed(m_store->ReadString(kConfigLanguageFile, "", "", ""));
    SetLanguage(Vantor::ChooseLanguage(installed, chosen));
}

bool CApplicationConfiguration::SetLanguage(const std::string& code)
{
    // On failure the earlier code stays, so m_languageCode keeps naming the last language that
    // loaded, or the default code if none has.
    if (!m_languages->SetLanguageResourceDll(code.c_str(), kLanguagePrefix, m_languageChanged)) return false;
    m_languageCode = code;
    return true;
}

void CApplicationConfiguration::ReadScratchDisks()
{
    std::vector<std::string> names;
    m_store->ReadStringList(kConfigCurrentUser, kOptionsKey, kScratchDisksValue, kConfigPlain, names);
    const auto star = std::find(names.begin(), names.end(), kDefaultScratchDiskName);
    // Only the first "*" is replaced, in its own position, so the order of the disks is kept. A
    // list without one goes on unchanged.
    if (star != names.end()) *star = GetDefaultScratchDisk().folderPath;
    // The Vantor:: prefix is needed, because the member function of the same name would hide the
    // free one. The list is then read back, so the member holds the disks actually in use.
    Vantor::SetScratchDisks(SelectScratchDisks(names));
    m_scratchDisks = Vantor::GetScratchDisks();
}

void CApplicationConfiguration::SetScratchDisks(const std::vector<CScratchDisk>& disks)
{
    if (disks.empty()) {
        m_store->DeleteValue(kConfigCurrentUser, kOptionsKey, kScratchDisksValue);
    } else {
        const std::string& defaultFolder = GetDefaultScratchDisk().folderPath;
        std::vector<std::string> names;
        // Storing "*" instead of the path lets ReadScratchDisks put in whatever the default folder
        // is at the next start.
        for (const CScratchDisk& disk : disks)
            names.push_back(disk.folderPath == defaultFolder ? kDefaultScratchDiskName : disk.folderPath);
        m_store->WriteStringList(kConfigCurrentUser, kOptionsKey, kScratchDisksValue, kConfigPlain, names);
    }
    m_scratchDisks = disks;
}

void CApplicationConfiguration::InstallUserFolders() const
{
    CreateFolderTree(m_dataFolder);
    CopyFolderTree(m_commonDataFolder, m_dataFolder);
}

const std::string& CApplicationConfiguration::GetProjectDirectory()
{
    // An empty member means "not read yet". A directory that followed the other one is already
    // filled, so its stored value is not read in this run.
    if (m_projectDirectory.empty())
        m_projectDirectory = m_store->ReadString(kConfigCurrentUser, kFolderSelectionKey, kProjectDirectoryValue, ".");
    return m_projectDirectory;
}

const std::string& CApplicationConfiguration::GetImageDirectory()
{
    if (m_imageDirectory.empty())
        m_imageDirectory = m_store->ReadString(kConfigCurrentUser, kFolderSelectionKey, kImageDirectoryValue, ".");
    return m_imageDirectory;
}

void CApplicationConfiguration::SetProjectDirectory(const std::string& folder)
{
    m_projectDirectory = folder;
    m_store->WriteString(kConfigCurrentUser, kFolderSelectionKey, kProjectDirectoryValue, folder.c_str());
    // Only the member follows; the stored image directory keeps its old value. While linked,
    // setting the project to "A/" makes both "A/"; setting the image to "B/" afterwards leaves the
    // project at "A/", because the line below has ended that link.
    if (m_imageFollowsProject) m_imageDirectory = folder;
    m_projectFollowsImage = false;
}

void CApplicationConfiguration::SetImageDirectory(const std::string& folder)
{
    m_imageDirectory = folder;
    m_store->WriteString(kConfigCurrentUser, kFolderSelectionKey, kImageDirectoryValue, folder.c_str());
    if (m_projectFollowsImage) m_projectDirectory = folder;
    m_imageFollowsProject = false;
}

void CApplicationConfiguration::LinkDirectories()
{
    m_projectFollowsImage = true;
    m_imageFollowsProject = true;
}

void CApplicationConfiguration::ResetDirectories()
{
    // Each setter clears one of the link flags, so LinkDirectories has to come last. Calling both
    // setters also gets both values written to the store.
    SetProjectDirectory(m_samplesFolder);
    SetImageDirectory(m_samplesFolder);
    LinkDirectories();
}

void CApplicationConfiguration::SetSaveComments(int32_t value)
{
    // With nothing stored the member is already -1, so setting -1 leaves the value missing in the
    // store.
    if (value == m_saveComments) return;
    m_store->WriteInt(kConfigCurrentUser, kOptionsKey, kSaveCommentsValue, value);
    m_saveComments = value;
}

void CApplicationConfiguration::SetImageBufferPercentage(uint32_t percentage)
{
    if (percentage == m_imageBufferPercentage) return;
    m_store->WriteInt(kConfigCurrentUser, kOptionsKey, kImageBufferValue, static_cast<int32_t>(percentage));
    m_imageBufferPercentage = percentage;
}

uint32_t CApplicationConfiguration::DefaultImageBufferPercentage(uint32_t physicalMB, uint32_t virtualMB)
{
    const uint64_t m = SmallerMemoryMB(physicalMB, virtualMB);
    // The test keeps the unsigned subtraction from wrapping. For m = 400 this gives 288 * 100 /
    // 400 = 72; for m = 200 it gives 44, raised to 50; for m = 8192 it gives 98, lowered to 80.
    const uint64_t p = m > kBaseMemoryReserveMB ? (m - kBaseMemoryReserveMB) * 100 / m : 0;
    return static_cast<uint32_t>(std::clamp<uint64_t>(p, 50, 80));
}

uint32_t CApplicationConfiguration::ImageBufferMB(uint32_t physicalMB, uint32_t virtualMB, uint32_t percentage)
{
    const uint64_t m = SmallerMemoryMB(physicalMB, virtualMB);
    const uint64_t p = std::clamp<uint32_t>(percentage, 10, 100);
    // Adding 50 rounds to the nearest MB. With 4096 physical, 2048 virtual and 80 percent, m is
    // 2048 and wanted is 1638, but room is 1248, so the result is 1248.
    const uint64_t wanted = (m * p + 50) / 100;
    // An address space smaller than the reserve leaves nothing (never a wrapped-around budget).
    const uint64_t room = virtualMB > kSystemMemoryReserveMB ? virtualMB - kSystemMemoryReserveMB : 0;
    return static_cast<uint32_t>(std::min(wanted, room));
}

uint32_t CApplicationConfiguration::GetDefaultImageBufferPercentage() const
{
    return DefaultImageBufferPercentage(Platform::GetTotalPhysicalMemoryMB(), Platform::GetTotalVirtualMemoryMB());
}

uint32_t CApplicationConfiguration::GetImageBufferMB() const
{
    return ImageBufferMB(Platform::GetTotalPhysicalMemoryMB(), Platform::GetTotalVirtualMemoryMB(),
                         m_imageBufferPercentage);
}

uint32_t CApplicationConfiguration::GetMinimumImageBufferMB() const
{
    // A negative width counts as 0 and gives the floor of 48. A width of 100000 gives 195 tiles,
    // then 195 * 133 / 100 = 259, and 307 in all.
    const uint32_t tiles = std::min<uint32_t>(static_cast<uint32_t>(std::max(m_maximumImageWidth, 0)) / 512, 4095);
    return tiles * 133 / 100 + 48;
}

void CApplicationConfiguration::SetImageSizeLimits()
{
    m_maximumImageWidth = kMaximumImageSide;
    m_maximumImageHeight = kMaximumImageSide;
    m_maximumPixelCount = kMaximumPixelCount;
}

} // namespace Vantor
