// The movie writer plug-in: the shared library "Dravik" beside the program (libDravik.so in the
// program's folder, loaded by that absolute path only) and its one export VRPano_Vantor, which
// writes a QuickTime VR movie from the turned cylindrical source image.
#pragma once

#include "engine/foundation/LoadedLibrary.h"

#include <filesystem>
#include <string>

namespace Vantor {

// The export, C calling convention: source image (BMP), second image (always null), work file,
// movie file, quality 1 to 6, codec (0 Sorenson Video, 1 Cinepak, 2 Photo JPEG), an int that is
// always 1, pan angle and start angle (degrees), view width and height, user-interface flag (0 or
// 1). 0 when the movie was written, else the writer's error code.
using VRPanoExport = int (*)(const char* sourceImage, const char* secondImage, const char* workFile,
                             const char* movieFile, int quality, int codec, int constant, double panAngle,
                             double startAngle, int viewWidth, int viewHeight, int userInterface);

inline constexpr char kVRPanoExportName[] = "VRPano_Vantor";
inline constexpr char kMovieWriterFileName[] = "libDravik.so";

// The plug-in's path: the program's folder + kMovieWriterFileName, unless a test set another.
std::filesystem::path GetMovieWriterLibraryPath();
// For tests: the library to load instead (an empty path restores the program's).
void SetMovieWriterLibraryPath(const std::filesystem::path& path);

// The plug-in loaded (RTLD_NOW) with its export looked up; freed when it ends.
class CMovieWriterPlugin {
public:
    // Loads the library at the path and looks the export up (GetExport: null when it is missing).
    // False, with the loader's text in error, when the library did not load.
    bool Load(const std::filesystem::path& path, std::string* error = nullptr);
    bool IsLoaded() const { return static_cast<bool>(m_library); }
    VRPanoExport GetExport() const { return m_export; }
    void Free();

private:
    CLoadedLibrary m_library;
    VRPanoExport m_export = nullptr;
};

} // namespace Vantor
