#include "app/batch/ResultSave.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/foundation/files/ReplacementFile.h"
#include "engine/project/ProjectBase.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSameFile(const fs::path& a, const std::string& b)
{
    std::error_code error;
    return !b.empty() && fs::equivalent(a, b, error) && !error;
}

// The target's folder exists and takes new files, the target is new or a regular file the user may
// write, and it is neither the project file nor one of its pictures. given is the name as the
// caller gave it (before the format's extension was added).
bool CheckTarget(const std::string& target, const std::string& given, const std::string& projectFile,
                 const Vantor::CProject* project, Vantor::CError& report)
{
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(folder, error) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        report.AddErrorFormatted(kMessageOutputFolderUnusable, target);
        return false;
    }
    // A name that is a folder or a device stays refused when the format's extension was added to it.
    if (Vantor::CheckReplaceable(target) != 0 || (given != target && Vantor::CheckReplaceable(given) != 0) ||
        given.ends_with('/')) {
        report.AddErrorFormatted(kMessageOutputNotReplaceable, target);
        return false;
    }
    bool input = IsSameFile(path, projectFile);
    for (int32_t i = 0; project && !input && i < project->GetImageCount(); ++i)
        if (const Vantor::CImage* image = project->GetImage(i)) input = IsSameFile(path, image->GetFilePath());
    if (input) {
        report.AddErrorFormatted(kMessageOutputIsInput, target);
        return false;
    }
    return true;
}

// Whether a library writes the format with the save options (the depth given, else true colour:
// the colour type of most results; grey results go wherever colour ones do), and the name of the
// image it writes: a page template's image beside its page, else the output itself.
bool FindWrittenImage(const Vantor::CStandardBitmapFileSaveArguments& save, std::string& image)
{
    Vantor::CBitmapFileSaveArguments probe;
    probe.colourType = Vantor::kColourTypeTrueColour;
    save.ApplyTo(probe);
    return Vantor::BitmapIO::GetOutputFileName(image, probe);
}

// The depth of the save options as the -b: option spells it.
std::string DepthOption(const Vantor::CStandardBitmapFileSaveArguments& save)
{
    switch (save.colourType) {
    case Vantor::kColourTypeBlackWhite: return "1";
    case Vantor::kColourTypePalette16: return "4";
    case Vantor::kColourTypePalette256: return "8";
    case Vantor::kColourTypeGrey:
        return save.alpha ? (save.sixteenBits ? "32g" : "16a") : save.sixteenBits ? "16" : "8g";
    default: return save.sixteenBits ? "48" : save.alpha ? "32" : "24";
    }
}

} // namespace

std::string GetResultOutputName(const Vantor::CStandardBitmapFileSaveArguments& save)
{
    Vantor::CBitmapFileSaveArguments named;
    save.ApplyTo(named);
    return named.fileName;
}

bool CheckResultOutput(Vantor::CStandardBitmapFileSaveArguments& save, const std::string& projectFile,
                       const Vantor::CProject* project, Vantor::CError& report)
{
    const std::string output = GetResultOutputName(save);
    if (!CheckTarget(output, save.GetOutputFileName(), projectFile, project, report)) return false;
    if (!save.CheckMovieOptions(report)) return false;
    std::string image;
    if (!save.NormalizeCompression() || !FindWrittenImage(save, image)) {
        Vantor::CStandardBitmapFileSaveArguments anyDepth = save;
        anyDepth.depthGiven = false;
        if (save.depthGiven && anyDepth.NormalizeCompression() && FindWrittenImage(anyDepth, image))
            report.AddErrorFormatted(kMessageDepthNotWritable, output, save.GetFormatName(), DepthOption(save));
        else
            report.AddErrorFormatted(kMessageFormatNotWritable, output, save.GetFormatName());
        return false;
    }
    return image == output || CheckTarget(image, image, projectFile, project, report);
}

bool SaveResultImage(Vantor::CImage& result, const Vantor::CStandardBitmapFileSaveArguments& save,
                     Vantor::ITaskTermination* termination, Vantor::IProgressHandler* handler, Vantor::CError& report)
{
    Vantor::CBitmapFileSaveArguments arguments;
    result.GetSaveArguments(arguments);
    save.ApplyTo(arguments);
    bool keptFile = false;
    Vantor::CProgressNotifier notifier(termination, handler, "");
    return result.SaveBitmap(&notifier, arguments, report, keptFile);
}
