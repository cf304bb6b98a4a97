// CProjectBatchCropping: the project that cuts a rectangle out of each of its images and saves it
// as a file of its own. Each image carries four corner flags keyed by its own image number (0
// bottom left, 1 bottom right, 2 top left, 3 top right); a run straightens the rectangle that flags
// 0, 1 and 3 mark into an upright picture with whole-pixel sides and saves it under the source's
// name plus the file suffix, beside the source or in the output folder.
//
// Output names are checked before anything is written: the suffix may hold no path separator or
// control character, the output folder must be an existing folder, and no output may be one of the
// project's source files or the output of another image of the run. Images without their three
// corner flags are skipped without a message. A failure ends the run; files already saved stay.
#pragma once

#include "engine/foundation/geometry/Quadrilateral.h"
#include "engine/project/ProjectBase.h"

#include <cstdint>
#include <string>

namespace Vantor {

// Error: "%1" the flag key, "%2" the image (a corner flag is missing); warning: it was created.
inline constexpr int32_t kMessageCornerFlagMissing = 10219;
// Error: "%1" the flag, "%2" the image: a location that is no corner of that image.
inline constexpr int32_t kMessageStrayCornerFlag = 10220;
// Progress: "%1" the position of the image being cropped.
inline constexpr int32_t kMessageCroppingImage = 10039;
// "%1" the suffix: it holds a path separator or a control character.
inline constexpr int32_t kMessageBadFileSuffix = 10860;
// "%1" the output folder: not an existing folder.
inline constexpr int32_t kMessageBadOutputFolder = 10861;
// "%1" the output file, "%2" the image: it would replace a source image of the project.
inline constexpr int32_t kMessageOutputIsSource = 10862;
// "%1" the output file, "%2" and "%3" the two images that would both be saved to it.
inline constexpr int32_t kMessageOutputTwice = 10863;
// "%1" the output file, "%2" the image number: a folder, device or read-only file is there.
inline constexpr int32_t kMessageOutputNotReplaceable = 10914;

// Warning: "%1" the image, whose corner flags mark out no rectangle (it is skipped).
inline constexpr int32_t kMessageNoCropRectangle = 10864;

// The straightened crop of the flags at p0 (bottom left), p1 (towards bottom right) and p3 (top
// right): bottom edge along p0-p1, height from p3, both sides lengthened to whole pixels.
CQuadrilateral GetBatchCropRectangle(const CDoublePoint& p0, const CDoublePoint& p1, const CDoublePoint& p3);

// What a run cuts for the flags: the rectangle above and the size of the picture made from it
// (its mean sides, rounded). The image windows draw and measure the same crop.
struct SBatchCrop {
    CQuadrilateral rectangle;
    int32_t width = 0;
    int32_t height = 0;
};
SBatchCrop GetBatchCrop(const CDoublePoint& p0, const CDoublePoint& p1, const CDoublePoint& p3);

// The default place of corner flag n in an image of the size; (w, h) for any other number.
CDoublePoint GetDefaultCornerFlagPoint(uint32_t flagNumber, const CIntPoint& size);

// A suffix is part of one file name: no path separator of either kind, no control character.
bool IsPlainFileSuffix(const std::string& suffix);

// Makes batch cropping projects through the application's project factory.
void RegisterBatchCroppingProjectType();

class CProjectBatchCropping : public CProject {
public:
    explicit CProjectBatchCropping(CApplication* application = nullptr);
    ~CProjectBatchCropping() override;

    std::string GetOutputFolder() const override { return m_outputFolder; }
    std::string GetFileSuffix() const override { return m_fileSuffix; }
    void SetOutputFolder(const std::string& folder) override { m_outputFolder = folder; }
    void SetFileSuffix(const std::string& suffix) override { m_fileSuffix = suffix; }

    // Mode bits: 1 create missing corners, 2 remove stray locations, 4 reset every corner to its
    // default place.
    bool CheckImageFlagLocations(int32_t mode, CError& report, CImage& image) override;
    int32_t GetPanoramaSubtype() const override { return kSubtypeOneRow; }
    void SetDefaults() override;
    void SaveOptions() override;
    void LoadOptions(CError& report) override;
    CSmartPtr<CProject> Clone() const override;
    // The base checks, then the suffix, the folder and the output names.
    void CheckBeforeExecution(CError& report) override;
    void Execute(CProgressNotifier& notifier, CError& report, int32_t runKind) override;

    // The file the image is saved to (before the format's extension is applied) and its format
    // name; false for an image without a file.
    bool GetOutputFileName(CImage& image, std::string& fileName, std::string& formatName);
    // The checks on the suffix, the folder and the output names of the images with corner flags;
    // false, with the errors in the report, when any fails.
    bool CheckOutputNames(CError& report);

private:
    // The locations of flags 0, 1 and 3 of the image; false when one is missing.
    bool FindCornerPoints(CImage& image, CDoublePoint& p0, CDoublePoint& p1, CDoublePoint& p3) const;
    bool CropImage(CImage& image, int32_t index, CProgressNotifier& notifier, CError& report);

    std::string m_fileSuffix;
    std::string m_outputFolder;
};

} // namespace Vantor
