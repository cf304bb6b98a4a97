// CProjectBatchCropping: the run, and the output names it writes to.
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/foundation/files/PathName.h"
#include "engine/foundation/files/ReplacementFile.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/Application.h"
#include "engine/render/crop/QuadrilateralExtraction.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace Vantor {

namespace {

namespace fs = std::filesystem;

// The path with its existing part's links resolved, for comparing names of one file.
fs::path Resolved(const std::string& name)
{
    // weakly_canonical resolves the part of the path that exists and appends the rest, so an
    // output not yet written still compares equal to a source whose folder is reached through a
    // link.
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::path(name), error);
    // Without a resolved path the comparison falls back to the absolute name with its dots folded
    // away; links are then not followed.
    if (error) path = fs::absolute(fs::path(name), error).lexically_normal();
    return path;
}

// Both names lead to one file: the same resolved path, or (hard links) one existing file.
bool SameFile(const std::string& a, const std::string& b)
{
    // The paths are compared first because equivalent needs files that exist: for an output still
    // to be created it reports an error, which counts as a different file below.
    if (Resolved(a) == Resolved(b)) return true;
    std::error_code error;
    return fs::equivalent(fs::path(a), fs::path(b), error) && !error;
}

} // namespace

bool IsPlainFileSuffix(const std::string& suffix)
{
    // The cast keeps the bytes of non-ASCII letters (0x80 and up) from turning negative where char
    // is signed and so passing for control characters. An empty suffix is accepted.
    for (const char c : suffix)
        if (c == '/' || c == '\\' || (unsigned char)c < 0x20 || c == 0x7F) return false;
    return true;
}

// CheckOutputNames and CropImage both take the name from here, so the file checked is the file
// written as long as suffix and folder stay the same between them. A base name "photo" with the
// suffix " cropped" becomes "photo cropped" before the extension.
bool CProjectBatchCropping::GetOutputFileName(CImage& image, std::string& fileName, std::string& formatName)
{
    const CPathName source(image.GetFilePath());
    if (source.GetFileName().empty()) return false;
    std::string folder = m_outputFolder;
    // The source's folder is joined as it comes, so it must already end in its separator; the
    // output folder gets one when it lacks it.
    if (folder.empty()) folder = source.GetFolder();
    else if (folder.back() != '/') folder += '/';
    fileName = folder + source.GetBaseName() + m_fileSuffix + std::string(source.GetExtension());

    formatName = image.GetFileInformation().GetFormatName();
    // Images read as "pcd" are saved as "bmp". The switch comes before the extension is set so
    // that name and format agree.
    if (formatName == "pcd") formatName = "bmp";
    BitmapIO::SetExtensionForFormat(fileName, formatName);
    return true;
}

// Flag 2 is not asked for: the fourth corner follows from the other three. The points are assigned
// only once all three locations are found, so on false they keep their old values.
bool CProjectBatchCropping::FindCornerPoints(CImage& image, CDoublePoint& p0, CDoublePoint& p1,
                                             CDoublePoint& p3) const
{
    // Keyed by the image's own number, whatever its place in the list.
    const CImageNumber number = image.GetImageNumber();
    const CSerialNumber serial = image.GetSerialNumber();
    const CFlagLocation* l0 = GetFlags().FindLocation(CFlagID(number, 0), serial);
    const CFlagLocation* l3 = GetFlags().FindLocation(CFlagID(number, 3), serial);
    const CFlagLocation* l1 = GetFlags().FindLocation(CFlagID(number, 1), serial);
    if (!l0 || !l1 || !l3) return false;
    p0 = l0->GetPosition();
    p1 = l1->GetPosition();
    p3 = l3->GetPosition();
    return true;
}

// Goes on after an error so that one pass reports the trouble of all images. CheckBeforeExecution
// calls it for its messages, Execute also for its answer.
bool CProjectBatchCropping::CheckOutputNames(CError& report)
{
    bool ok = true;
    if (!IsPlainFileSuffix(m_fileSuffix)) {
        report.AddErrorFormatted(kMessageBadFileSuffix, m_fileSuffix);
        ok = false;
    }
    if (!m_outputFolder.empty()) {
        std::error_code error;
        if (!fs::is_directory(fs::path(m_outputFolder), error)) {
            report.AddErrorFormatted(kMessageBadOutputFolder, m_outputFolder);
            ok = false;
        }
    }
    // Every name below is built from the suffix and the folder, so checking names makes sense only
    // when both are usable.
    if (!ok) return false;

    // Maps each resolved output path to the first image that claims it, so that the message can
    // name both images.
    std::map<fs::path, CImage*> outputs;
    for (int32_t k = 0; k < GetImageCount(); ++k) {
        CImage& image = *GetImage(k);
        CDoublePoint p0, p1, p3;
        std::string name, format;
        // An image that CropImage would skip for want of corner flags writes nothing, so its name
        // must not block the run.
        if (!FindCornerPoints(image, p0, p1, p3) || !GetOutputFileName(image, name, format)) continue;
        if (CheckReplaceable(name) != 0) {
            report.AddErrorFormatted(kMessageOutputNotReplaceable, name, image.GetImageNumber().GetText());
            ok = false;
        }
        // Compares with every image of the project, its own source and images without corner flags
        // included; the first match is enough for one error per output.
        for (int32_t j = 0; j < GetImageCount(); ++j) {
            if (!SameFile(name, GetImage(j)->GetFilePath())) continue;
            report.AddErrorFormatted(kMessageOutputIsSource, name, image.GetImageNumber().GetText());
            ok = false;
            break;
        }
        // emplace keeps the entry already there: if images 1, 2 and 3 share one output, the errors
        // name the pairs 1 and 2, then 1 and 3.
        const auto [entry, added] = outputs.emplace(Resolved(name), &image);
        if (!added) {
            report.AddErrorFormatted(kMessageOutputTwice, name, entry->second->GetImageNumber().GetText(),
                                     image.GetImageNumber().GetText());
            ok = false;
        }
    }
    return ok;
}

void CProjectBatchCropping::CheckBeforeExecution(CError& report)
{
    CProject::CheckBeforeExecution(report);
    CheckOutputNames(report);
}

void CProjectBatchCropping::Execute(CProgressNotifier& notifier, CError& report, int32_t)
{
    ResetResult();
    // Must come before the corner lookups, which ask for locations by image serial number.
    GetFlags().ResolveAllImageSerials();
    // Nothing is written unless every output name is sound.
    if (!CheckOutputNames(report)) return;
    for (int32_t k = 0; k < GetImageCount(); ++k) {
        // A skipped image also returns true, so only a real failure stops the loop and clears the
        // result.
        if (!CropImage(*GetImage(k), k, notifier, report)) {
            ResetResult();
            return;
        }
    }
}

// Returns true for an image saved or skipped. Each false return passes through
// AddUnexpectedErrorIfNone first, so that a failure does not end the run without a message.
bool CProjectBatchCropping::CropImage(CImage& image, int32_t index, CProgressNotifier& notifier, CError& report)
{
    const CImageNumber number = image.GetImageNumber();
    const char* numberText = number.GetText();
    // Turned by the project's rotation, as the flags are placed.
    CSmartPtr<CMultiResolutionBitmap> source = image.GetBitmap(&notifier, report, 0);
    if (!source) {
        AddUnexpectedErrorIfNone(report, numberText);
        return false;
    }

    CDoublePoint p0, p1, p3;
    if (!FindCornerPoints(image, p0, p1, p3)) return true;
    // For flags 0, 1 and 3 at (0, 100), (50, 100) and (99.5, 20) the bottom edge of 99.5 is
    // lengthened to 100 and the height stays 80, giving a picture of 100 x 80.
    const SBatchCrop crop = GetBatchCrop(p0, p1, p3);
    const CQuadrilateral& from = crop.rectangle;
    const int32_t width = crop.width, height = crop.height;
    if (!(width >= 1 && height >= 1)) {
        // Flags on one point or one line mark out no picture.
        report.AddWarningFormatted(kMessageNoCropRectangle, numberText);
        return true;
    }

    // With several images each target is needed only for saving and gets level 0 alone; a single
    // image's target stays behind as the project's result.
    const bool several = GetImageCount() > 1;
    CSmartPtr<CMultiResolutionBitmap> target =
        CMultiResolutionBitmap::Create({width, height}, source->GetPixelKind(),
                                       several ? CMultiResolutionBitmap::kLevel0Only : 0,
                                       GetApplication().GetTileMemoryManager(), report);
    if (!target) {
        AddUnexpectedErrorIfNone(report, numberText);
        return false;
    }

    notifier.Restart(CMessageText(kMessageCroppingImage, index + 1));
    {
        // Both views live only in this block, so they are released before the target is opened
        // again for saving.
        CSmartPtr<CMultiResolutionBitmapView> targetView =
            target->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        CSmartPtr<CMultiResolutionBitmapView> sourceView =
            source->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        const CQuadrilateral to = CQuadrilateral::FromRect(0, 0, width, height);
        if (!targetView || !sourceView ||
            !ExtractQuadrilateral(report, &notifier, *targetView, *sourceView, to, from, number, GetAntiAliasing())) {
            AddUnexpectedErrorIfNone(report, numberText);
            return false;
        }
    }
    // Set before the file is saved; if saving fails, Execute clears it again.
    if (several) ResetResult();
    else GetResult().bitmap = target;

    std::string fileName, formatName;
    if (!GetOutputFileName(image, fileName, formatName)) {
        AddUnexpectedErrorIfNone(report, numberText);
        return false;
    }
    // Kept in a local until the end of the method because arguments.metadata points into it while
    // SaveBitmap runs.
    const CBitmapFileInformation information = image.GetFileInformation();
    CBitmapFileSaveArguments arguments;
    arguments.InitFromBitmap(*target);
    arguments.fileName = fileName;
    arguments.SetFormatName(formatName.c_str());
    arguments.horizontalDpi = information.horizontalDpi;
    arguments.verticalDpi = information.verticalDpi;
    arguments.dithering = kDitheringFloydSteinberg;
    arguments.metadata = &information.metadata;

    CSmartPtr<CMultiResolutionBitmapView> view = target->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    if (!view || !BitmapIO::SaveBitmap(*view, report, {0, 0}, {width, height}, &notifier, arguments, &number)) {
        AddUnexpectedErrorIfNone(report, numberText);
        return false;
    }
    return true;
}

} // namespace Vantor
