#include "engine/bitmapio/quicktime/QuickTimeExport.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/quicktime/MovieChildCommand.h"
#include "engine/bitmapio/quicktime/MovieWriterPlugin.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "engine/bitmapio/quicktime/QuickTimeSourceImage.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/OpenDocument.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/files/PathName.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "platform/fileio/PrivateFolder.h"
#include "platform/fileio/PrivateWorkFolder.h"
#include "platform/process/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace Vantor {

namespace fs = std::filesystem;

namespace {

constexpr auto kChildPoll = std::chrono::milliseconds(100);
constexpr char kSourceImageName[] = "QT_source.bmp";
constexpr char kWorkFileName[] = "QT_work.tmp";

std::mutex g_childLock;
fs::path g_childProgram;

fs::path ChildProgramOverride()
{
    const std::lock_guard lock(g_childLock);
    return g_childProgram;
}

// One step of the export: its progress 0 to 1 on [start, end] of the save's, texts passed on.
class CStepProgress final : public IProgressNotifier2 {
public:
    CStepProgress(IProgressNotifier2* parent, double start, double end) : m_parent(parent), m_start(start), m_end(end) {}
    bool SetProgress(double fraction) override
    {
        if (!m_parent || !(fraction >= 0 && fraction <= 1)) return true;
        m_stopped = !m_parent->SetProgress(m_start + (m_end - m_start) * fraction) || m_stopped;
        return !m_stopped;
    }
    void SetText(const char* text) override
    {
        if (m_parent) m_parent->SetText(text);
    }
    // A step's restart is a new text within the save, not a new save.
    void Restart(const char* text) override
    {
        if (m_parent) m_parent->SetText(text);
    }
    // Whether the save was asked to stop during this step (asking once more at its end).
    bool Stopped() { return !SetProgress(1) || m_stopped; }

private:
    IProgressNotifier2* m_parent;
    double m_start;
    double m_end;
    bool m_stopped = false;
};

bool MakeWorkFolder(Platform::CPrivateWorkFolder& folder, const CQuickTimeVROptions& options, CError& errors)
{
    const uint64_t expectedSize = uint64_t(std::max(options.sourceWidth, 0)) *
                                  uint64_t(std::max(options.sourceHeight, 0)) * 3;
    const std::string parent = ChooseScratchDisk(expectedSize).productFolderPath;
    int parentFd = -1;
    int error = Platform::OpenPrivateFolder(parent, parentFd);
    if (error == 0) {
        ::close(parentFd);
        // Named for this run: a run killed before it removed the folder leaves it to the next.
        error = folder.Create(parent, ScratchRunPrefix() + "QT_");
    }
    if (error == 0) return true;
    errors.AddLibraryError(error);
    errors.AddError(kMessageMovieNoWorkFolder);
    return false;
}

// The turned source image written as a BMP file; false with the reason in the report.
bool WriteSourceImage(const CQuickTimeVROptions& options, CMultiResolutionBitmap& panorama, const fs::path& file,
                      const CImageNumber& number, IProgressNotifier2* progress, CError& errors, bool& stopped)
{
    CStepProgress rendering(progress, 0.0, 0.5);
    CSmartPtr<CMultiResolutionBitmap> source = RenderQuickTimeVRSourceImages(options, panorama, errors, &rendering);
    stopped = rendering.Stopped();
    if (!source || stopped) return false;

    CStepProgress turning(progress, 0.5, 0.6);
    const CSmartPtr<CMultiResolutionBitmap> turned =
        source->Rotate(90, CMultiResolutionBitmap::kLevel0Only, errors, &turning);
    source.Reset();
    stopped = turning.Stopped(); // a stopped turn gives no bitmap
    if (!turned || stopped) return false;

    CBitmapFileSaveArguments bmp;
    bmp.InitFromBitmap(*turned);
    bmp.colourType = kColourTypeTrueColour;
    bmp.sixteenBits = false;
    bmp.alpha = false;
    bmp.fileName = file.string();
    bmp.SetFormatName("bmp");
    const CSmartPtr<CMultiResolutionBitmapView> view = turned->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    CStepProgress writing(progress, 0.6, 1.0);
    const bool written = view && BitmapIO::SaveBitmap(*view, errors, {0, 0}, {turned->GetWidth(), turned->GetHeight()},
                                                      &writing, bmp, &number);
    stopped = writing.Stopped();
    return written && !stopped;
}

// The child's result: its "result N", or -1 when it ended otherwise; stopped when the save's stop
// killed it.
int32_t RunChild(const std::vector<std::string>& arguments, const fs::path& program, IProgressNotifier2* progress,
                 bool& stopped)
{
    Platform::CChildProcess child;
    if (child.Start(program, arguments) != 0) return -1;
    CStepProgress waiting(progress, 0.0, 1.0);
    const Platform::SChildOutcome outcome = child.Wait([&waiting] { return waiting.SetProgress(0); }, kChildPoll);
    stopped = outcome.stopped;
    if (!outcome.exited) return -1;
    const std::optional<int32_t> result = FindMovieChildResult(outcome.output);
    if (!result) return -1;
    // Success is the line and the status together.
    if (*result == 0 && outcome.exitStatus != 0) return -1;
    return *result;
}

// The system error a file-system result of the movie writer stands for; 0 for any other result.
int MovieWriterSystemError(int32_t result)
{
    switch (result) {
    case -33: return ENOSPC; // the folder is full
    case -34: return ENOSPC; // the disk is full
    case -36: return EIO;
    case -43: return ENOENT;
    case -44: return EROFS;  // the disk is write-protected
    case -45: return ETXTBSY; // the file is locked
    case -46: return EROFS;  // the volume is locked
    case -54: return EACCES;
    case -61: return EACCES;
    default: return 0;
    }
}

} // namespace

void SetMovieChildProgram(const fs::path& program)
{
    const std::lock_guard lock(g_childLock);
    g_childProgram = program;
}

bool CheckQuickTimeVRWriter(CError& errors)
{
    const fs::path library = GetMovieWriterLibraryPath();
    CMovieWriterPlugin plugin;
    std::string reason;
    if (!plugin.Load(library, &reason)) {
        errors.AddErrorReason(reason);
        errors.AddError(kMessageMovieWriterMissing);
        return false;
    }
    if (!plugin.GetExport()) {
        errors.AddErrorReason(library.string() + " has no " + kVRPanoExportName);
        errors.AddError(kMessageMovieFailed);
        return false;
    }
    return true;
}

bool SaveQuickTimeVRMovie(CMultiResolutionBitmapView& view, CError& errors, CIntPoint, CIntPoint,
                          IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments, const CImageNumber*)
{
    const auto* parameters = dynamic_cast<const CQuickTimeFileSaveParameters*>(arguments.GetFormatParameters());
    if (!parameters) {
        errors.AddError(kMessageMovieFailed);
        return false;
    }
    const CQuickTimeVROptions& options = parameters->GetOptions();
    if (options.codec == 0 && options.sourceHeight > kMaxSorensonSourceHeight) {
        errors.AddErrorFormatted(kMessageMovieTooHighForSorenson, options.sourceHeight);
        return false;
    }
    // Only checked here: the child loads it again.
    if (!CheckQuickTimeVRWriter(errors)) return false;

    Platform::CPrivateWorkFolder folder;
    if (!MakeWorkFolder(folder, options, errors)) return false;
    SMovieChildFiles files;
    files.sourceImage = (folder.GetPath() / kSourceImageName).string();
    files.workFile = (folder.GetPath() / kWorkFileName).string();
    std::error_code ignored;
    files.movieFile = fs::absolute(arguments.fileName, ignored).string();

    CImageNumber number;
    number.SetNamed(kMessageMovieImageShort, kMessageMovieImageLong);
    if (progress) progress->SetText(CMessageText(kMessageMakingMovie, number.GetText(CImageNumber::kShortText)).c_str());

    bool stopped = false;
    CStepProgress preparing(progress, 0.0, 0.8);
    CMultiResolutionBitmap* panorama = view.GetBitmap();
    const size_t errorsBefore = errors.GetErrorCount();
    if (!panorama ||
        !WriteSourceImage(options, *panorama, files.sourceImage, number, &preparing, errors, stopped)) {
        // The messages of the step that failed say why; the general one only stands in for them.
        if (stopped) errors.AddError(kMessageMovieCancelled);
        else if (errors.GetErrorCount() == errorsBefore) errors.AddError(kMessageMovieFailed);
        return false;
    }

    const fs::path override = ChildProgramOverride();
    const fs::path program = override.empty() ? fs::path("/proc/self/exe") : override;
    const std::string programName = override.empty() ? GetExecutablePath() : override.string();
    CStepProgress turning(progress, 0.8, 1.0);
    const int32_t result =
        RunChild(BuildMovieChildArguments(programName, files, options, CouldUseGUI()), program, &turning, stopped);
    folder.Remove();
    if (stopped) {
        errors.AddError(kMessageMovieCancelled);
        return false;
    }
    if (result != 0) {
        if (const int systemError = MovieWriterSystemError(result)) {
            AddSystemError(errors, systemError);
            errors.AddErrorFormatted(kMessageMovieNotWritten, files.movieFile);
        } else if (result == -1) {
            errors.AddError(kMessageMovieWriterNoResult);
        } else {
            errors.AddErrorFormatted(kMessageMovieWriterResult, result);
        }
        return false;
    }
    if (options.openMovie) OpenDocument(files.movieFile);
    return true;
}

} // namespace Vantor
