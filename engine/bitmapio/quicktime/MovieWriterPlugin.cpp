#include "engine/bitmapio/quicktime/MovieWriterPlugin.h"

#include "engine/foundation/files/PathName.h"

#include <mutex>

namespace Vantor {

namespace {

std::mutex g_pathLock;
std::filesystem::path g_pathOverride;

} // namespace

std::filesystem::path GetMovieWriterLibraryPath()
{
    {
        const std::lock_guard lock(g_pathLock);
        if (!g_pathOverride.empty()) return g_pathOverride;
    }
    return std::filesystem::path(GetExecutablePath()).parent_path() / kMovieWriterFileName;
}

void SetMovieWriterLibraryPath(const std::filesystem::path& path)
{
    const std::lock_guard lock(g_pathLock);
    g_pathOverride = path;
}

bool CMovieWriterPlugin::Load(const std::filesystem::path& path, std::string* error)
{
    Free();
    m_library = CLoadedLibrary(Platform::LoadLibraryByPath(path, error));
    if (m_library) m_export = reinterpret_cast<VRPanoExport>(m_library.Symbol(kVRPanoExportName));
    return IsLoaded();
}

void CMovieWriterPlugin::Free()
{
    m_export = nullptr;
    m_library.Free();
}

} // namespace Vantor
