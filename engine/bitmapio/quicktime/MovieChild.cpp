#include "engine/bitmapio/quicktime/MovieChild.h"

#include "engine/bitmapio/quicktime/MovieChildCommand.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "platform/crash/CrashHandler.h"

namespace Vantor {

namespace {

// Calls the export; an exception leaving it is reported to the crash handler under "MakeVRPano"
// and gives -1.
int32_t CallVRPanoGuarded(VRPanoExport function, const SMovieChildValues& v)
{
    try {
        return function(v.sourceImage.c_str(), nullptr, v.workFile.c_str(), v.movieFile.c_str(), v.quality, v.codec,
                        int(v.constant), v.panAngle, v.startAngle, v.viewWidth, v.viewHeight, v.userInterface ? 1 : 0);
    } catch (...) {
        Platform::HandleUnrecoverableError("MakeVRPano");
        return kMovieChildCrashed;
    }
}

} // namespace

int32_t MakeQuickTimeVRMovie(std::span<const std::string> args)
{
    const std::optional<SMovieChildValues> values = ReadMovieChildArguments(args);
    if (!values) return kMovieChildUnusable;
    CMovieWriterPlugin plugin;
    if (!plugin.Load(GetMovieWriterLibraryPath()) || !plugin.GetExport()) return kMovieChildUnusable;

    SetProcessCouldUseGUI(values->userInterface);
    return CallVRPanoGuarded(plugin.GetExport(), *values);
}

} // namespace Vantor
