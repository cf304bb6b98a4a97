// Reading the records of the older binary project files and converting them.
#include "engine/documents/LegacyFiles.h"
#include "engine/documents/LegacyRecords.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace Vantor {

namespace {

constexpr uint32_t kBufferSize = 4096;
// The largest point count whose flags stay within an image's points: two images use points 0 to
// P - 1, three images points 4 to 4 + P / 2 - 1.
constexpr uint32_t kMaxPointCountTwoImages = CLegacyImage::kPointCount;
constexpr uint32_t kMaxHalfPointCountThreeImages = CLegacyImage::kPointCount - 4;

std::mutex& GetConversionLock()
{
    static std::mutex lock;
    return lock;
}

void CheckProject(const CLegacyProject& project)
{
    if (project.imageCount < 1 || static_cast<size_t>(project.imageCount) > project.images.size() ||
        !project.images[static_cast<size_t>(project.imageCount) - 1])
        throw CArchiveError("image count out of range");
    for (const auto& image : project.images) {
        if (!image) continue;
        if (project.kind == 2 && image->pointCount > kMaxPointCountTwoImages)
            throw CArchiveError("point count beyond the stored points");
        if (project.kind == 3 && image->pointCount / 2 > kMaxHalfPointCountThreeImages)
            throw CArchiveError("point count beyond the stored points");
    }
}

constexpr uint32_t kMaxLegacyImages = 0xFFFF;

} // namespace

void CLegacyImage::Serialize(CArchiveReader& archive)
{
    for (SLegacyPoint& point : points) {
        point.x = archive.ReadDouble();
        point.y = archive.ReadDouble();
    }
    number = archive.ReadWord();
    pointCount = archive.ReadWord();
    fileName = ReadArchiveString(archive);
    ReadArchiveString(archive);
    archive.ReadBlock40(width, height);
    archive.ReadByte();
}

void CLegacyProject::SerializeImages(CArchiveReader& archive)
{
    const uint32_t count = archive.ReadArrayCount();
    // Image numbers are words: more entries than that are no project, only a costly list of nothing.
    if (count > kMaxLegacyImages) throw CArchiveError("more images than a project can number");
    images.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (archive.ReadObjectTag(CLegacyImage::kClassName, CLegacyImage::kSchema) ==
            CArchiveReader::EObjectTag::Null) {
            images.emplace_back();
            continue;
        }
        CLegacyImage image;
        image.Serialize(archive);
        images.emplace_back(std::move(image));
    }
}

void CLegacyProject::SerializeVersion14(CArchiveReader& archive, CError& report)
{
    blending = archive.ReadBool() ? 0.4 : 0;
    antiAliasing = archive.ReadBool();
    archive.ReadByte();
    adjustColors = archive.ReadBool();
    archive.ReadByte();
    alignImages = archive.ReadBool();
    archive.ReadByte();
    timer = archive.ReadBool();
    kind = archive.ReadInt();
    if (kind == 1 || kind == 2) kind = 1;
    else if (kind > 2) kind += 1;
    imageCount = archive.ReadInt();
    archive.ReadInt();
    startTime = archive.ReadTime();
    vertical = archive.ReadInt();
    rotation = archive.ReadInt();
    archive.ReadInt();
    panoramaMode = archive.ReadInt();
    finalPath = ReadArchiveString(archive);
    outputFileName = ReadArchiveString(archive);
    outputFolder = ReadArchiveString(archive);
    archive.ReadBlock40(finalWidth, finalHeight);
    archive.Skip(4 + 4 * 4 + 4 * 4);
    SerializeImages(archive);

    if (kind != 0) {
        flagSetting = 0;
        panoramaMode = 1;
    } else {
        flagSetting = alignImages ? 1 : 2;
    }
    report.AddWarning(kMessageVersion14Project);
}

void CLegacyProject::Serialize(CArchiveReader& archive, CError& report)
{
    version = archive.ReadInt();
    if (version == 14) {
        SerializeVersion14(archive, report);
        return;
    }
    if (version < 16 || version > 19) throw CArchiveError("unknown project version");

    fisheye = archive.ReadBool();
    archive.ReadByte();
    timer = archive.ReadBool();
    antiAliasing = archive.ReadBool();
    archive.ReadByte();
    adjustColors = archive.ReadBool();
    alignImages = archive.ReadBool();
    archive.ReadByte();
    archive.ReadByte();
    kind = archive.ReadInt();
    imageCount = archive.ReadInt();
    vertical = archive.ReadInt();
    panoramaMode = archive.ReadInt();
    rotation = archive.ReadInt();
    archive.ReadInt();
    flagSetting = archive.ReadInt();
    filmType = archive.ReadInt();
    archive.ReadInt();
    blending = archive.ReadDouble();
    focalLength = archive.ReadDouble();
    tilt = archive.ReadDouble();
    archive.ReadBlock40(finalWidth, finalHeight);
    lensName = ReadArchiveString(archive);
    finalPath = ReadArchiveString(archive);
    outputFolder = ReadArchiveString(archive);
    outputFileName = ReadArchiveString(archive);
    startTime = archive.ReadTime();
    lockFlags = archive.ReadBool() && version != 16;
    archive.ReadByte();
    archive.ReadByte();
    halfK2 = archive.ReadInt();
    if (halfK2 < -10 || halfK2 > 10) halfK2 = 0;
    archive.ReadInt();
    archive.ReadInt();
    horizontalMisalignment = archive.ReadDouble();
    verticalMisalignment = archive.ReadDouble();
    if (version < 19) horizontalMisalignment = verticalMisalignment = 0;
    archive.ReadDouble();
    if (version >= 17) {
        resolution = archive.ReadInt();
        minimumOverlap = archive.ReadInt();
        maximumOverlap = archive.ReadInt();
        firstPerpendicularOverlap = archive.ReadInt();
        secondPerpendicularOverlap = version >= 18 ? archive.ReadInt() : firstPerpendicularOverlap;
        rotationalSearch = archive.ReadDouble();
    }
    SerializeImages(archive);
}

bool ConvertLegacyProjectToXml(const std::string& path, std::ostream& output, CError& error)
{
    std::ifstream file;
    char buffer[kBufferSize];
    file.rdbuf()->pubsetbuf(buffer, sizeof buffer);
    file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) error.AddErrorFormatted(kMessageOlderFileNotOpened, path);

    const std::lock_guard<std::mutex> lock(GetConversionLock());
    try {
        if (!file.is_open()) throw CArchiveError("not opened");
        std::error_code code;
        const uintmax_t size = std::filesystem::file_size(path, code);
        if (code) throw CArchiveError("no size");
        CLegacyProject project;
        CArchiveReader archive(file, size);
        project.Serialize(archive, error);
        CheckProject(project);
        const CLegacyNumberFormat format(output);
        WriteLegacyProjectXml(output, project, error);
        if (!output) throw CArchiveError("not written");
    } catch (const CArchiveError&) {
        error.AddError(kMessageLegacyProjectNotConverted);
        return false;
    }
    return true;
}

} // namespace Vantor
