#include "engine/bitmapio/quicktime/MovieChild.h"

#include "engine/bitmapio/quicktime/MovieChildCommand.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "platform/crash/CrashHandler.h"

namespace Vantor {

int32_t CallVRPanoGuarded(VRPanoExport function, const SVRPanoCall& call)
{
    try {
        return function(call.sourceImage, call.secondImage, call.workFile, call.movieFile, call.quality, call.codec,
                        call.constant, call.panAngle, call.startAngle, call.viewWidth, call.viewHeight,
                        call.userInterface);
    } catch (...) {
        Platform::HandleUnrecoverableError("MakeVRPano");
        return kMovieChildCrashed;
    }
}

int32_t MakeQuickTimeVRMovie(std::span<const std::string> args)
{
    const std::optional<SMovieChildValues> values = ReadMovieChildArguments(args);
    if (!values) return kMovieChildUnusable;
    CMovieWriterPlugin plugin;
    if (!plugin.Load(GetMovieWriterLibraryPath()) || !plugin.GetExport()) return kMovieChildUnusable;

    SetProcessCouldUseGUI(values->userInterface);
    SVRPanoCall call;
    call.sourceImage = values->sourceImage.c_str();
    call.workFile = values->workFile.c_str();
    call.movieFile = values->movieFile.c_str();
    call.quality = values->quality;
    call.codec = values->codec;
    call.constant = int(values->constant);
    call.panAngle = values->panAngle;
    call.startAngle = values->startAngle;
    call.viewWidth = values->viewWidth;
    call.viewHeight = values->viewHeight;
    call.userInterface = values->userInterface ? 1 : 0;
    return CallVRPanoGuarded(plugin.GetExport(), call);
}

} // namespace Vantor
