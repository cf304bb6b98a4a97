// The records of the older binary files, as their Serialize operations read them from an archive
// (field order and meaning in LegacyFiles.h and the readers). Serialize throws CArchiveError on a
// short or damaged record.
#pragma once

#include "engine/documents/LegacyArchive.h"
#include "engine/foundation/Error.h"

#include <array>
#include <cstdint>
#include <ios>
#include <optional>
#include <string>
#include <vector>

namespace Vantor {

struct SLegacyPoint {
    double x = 0;
    double y = 0;
};

class CLegacyImage {
public:
    static constexpr size_t kPointCount = 24;
    static constexpr const char* kClassName = "CImage";
    static constexpr uint16_t kSchema = 0;

    void Serialize(CArchiveReader& archive);

    std::array<SLegacyPoint, kPointCount> points{};
    uint16_t number = 0;     // mosaic: row * 100 + column (column from 1); otherwise from 1
    uint16_t pointCount = 0; // lens wizard images
    std::string fileName;
    int32_t width = 0;
    int32_t height = 0;
};

class CLegacyProject {
public:
    // Reads the record; warnings (10020) go to the report.
    void Serialize(CArchiveReader& archive, CError& report);

    int32_t version = 18;
    bool fisheye = false;
    bool timer = false;
    bool antiAliasing = false;
    bool adjustColors = false;
    bool alignImages = false;
    int32_t kind = 6;
    int32_t imageCount = 0;
    int32_t vertical = 0;
    int32_t panoramaMode = 0;
    int32_t rotation = 0;
    int32_t flagSetting = 0;
    int32_t filmType = 0;
    double blending = 0;
    double focalLength = 32;
    double tilt = 0;
    int32_t finalWidth = 0;
    int32_t finalHeight = 0;
    std::string lensName;
    std::string finalPath;
    std::string outputFolder;
    std::string outputFileName;
    int64_t startTime = 0;
    bool lockFlags = false;
    int32_t halfK2 = 0;
    double horizontalMisalignment = 0;
    double verticalMisalignment = 0;
    int32_t resolution = 1;
    int32_t minimumOverlap = 12;
    int32_t maximumOverlap = 70;
    int32_t firstPerpendicularOverlap = 15;
    int32_t secondPerpendicularOverlap = 7;
    double rotationalSearch = 6;
    // One entry per array element; empty for an element that holds no object.
    std::vector<std::optional<CLegacyImage>> images;

private:
    void SerializeVersion14(CArchiveReader& archive, CError& report);
    void SerializeImages(CArchiveReader& archive);
};

class CLegacyStockLens {
public:
    void Serialize(CArchiveReader& archive);

    int32_t version = 3;
    std::string name;
    std::string description;
    double tilt = 0;
    double focalLength = 0;
    double horizontalMisalignment = 0;
    double verticalMisalignment = 0;
    int32_t filmType = 0;
    int32_t halfK2 = 0;
    bool fisheye = false;
};

// Gives a stream six significant digits in decimal for its life and puts the old format back.
class CLegacyNumberFormat {
public:
    explicit CLegacyNumberFormat(std::ostream& stream);
    ~CLegacyNumberFormat();
    CLegacyNumberFormat(const CLegacyNumberFormat&) = delete;
    CLegacyNumberFormat& operator=(const CLegacyNumberFormat&) = delete;

private:
    std::ostream& m_stream;
    std::ios_base::fmtflags m_flags;
    std::streamsize m_precision;
};

void WriteLegacyProjectXml(std::ostream& stream, const CLegacyProject& project, CError& report);
void WriteLegacyImageXml(std::ostream& stream, const CLegacyProject& project, const CLegacyImage& image);
void WriteLegacyLensXml(std::ostream& stream, const CLegacyStockLens& lens);

} // namespace Vantor
