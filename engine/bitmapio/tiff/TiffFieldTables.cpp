/*
 * Describes which fields the EXIF and GPS sub-directories of a TIFF may hold and looks them up by
 * tag, or by tag and type. Two constant tables hold the entries, and a function picks one by the
 * tag of the main directory's pointer. CPrivateDataSubDirectoryInfo copies the chosen table,
 * changes the copy's pass counts, ends it with a sentinel and indexes it by tag. The constant
 * tables stay untouched, so copies do not affect each other.
 */
#include "engine/bitmapio/tiff/TiffFieldTables.h"

#include <iterator>

namespace Vantor::BitmapIOInternal {

namespace {

// Marks fields of variable length. Fixed counts of text fields include the terminating zero:
// DateTime's 20 is 19 characters plus one.
constexpr int16_t kAny = kTiffAnyCount;

// tag, read count, write count, type, field bit, ok to change, pass count, name
constexpr CTiffFieldInfo kExifFields[] = {
    {269, kAny, kAny, kTiffAscii, 66, 1, 1, "DocumentName"},
    {270, kAny, kAny, kTiffAscii, 67, 1, 1, "ImageDescription"},
    {271, kAny, kAny, kTiffAscii, 68, 1, 1, "Make"},
    {272, kAny, kAny, kTiffAscii, 69, 1, 1, "Model"},
    {305, kAny, kAny, kTiffAscii, 70, 1, 1, "Software"},
    {306, 20, 20, kTiffAscii, 71, 1, 0, "DateTime"},
    {315, kAny, kAny, kTiffAscii, 72, 1, 1, "Artist"},
    {33432, kAny, kAny, kTiffAscii, 73, 1, 1, "Copyright"},
    {33434, 1, 1, kTiffRational, 74, 1, 0, "ExposureTime"},
    {33437, 1, 1, kTiffRational, 75, 1, 0, "FNumber"},
    {34850, 1, 1, kTiffShort, 76, 1, 0, "ExposureProgram"},
    {34852, kAny, kAny, kTiffAscii, 77, 1, 1, "SpectralSensitivity"},
    {34855, kAny, kAny, kTiffShort, 78, 1, 1, "ISOSpeedRatings"},
    {34856, kAny, kAny, kTiffUndefined, 79, 1, 1, "OECF"},
    {36864, 4, 4, kTiffUndefined, 80, 1, 0, "ExifVersion"},
    {36867, 20, 20, kTiffAscii, 81, 1, 0, "DateTimeOriginal"},
    {36868, 20, 20, kTiffAscii, 82, 1, 0, "DateTimeDigitized"},
    {37121, 4, 4, kTiffUndefined, 83, 1, 0, "ComponentsConfiguration"},
    {37122, 1, 1, kTiffRational, 84, 1, 0, "CompressedBitsPerPixel"},
    {37377, 1, 1, kTiffSignedRational, 85, 1, 0, "ShutterSpeedValue"},
    {37378, 1, 1, kTiffRational, 86, 1, 0, "ApertureValue"},
    {37379, 1, 1, kTiffSignedRational, 87, 1, 0, "BrightnessValue"},
    {37380, 1, 1, kTiffSignedRational, 88, 1, 0, "ExposureBiasValue"},
    {37381, 1, 1, kTiffRational, 89, 1, 0, "MaxApertureValue"},
    {37382, 1, 1, kTiffRational, 90, 1, 0, "SubjectDistance"},
    {37383, 1, 1, kTiffShort, 91, 1, 0, "MeteringMode"},
    {37384, 1, 1, kTiffShort, 92, 1, 0, "LightSource"},
    {37385, 1, 1, kTiffShort, 93, 1, 0, "Flash"},
    {37386, 1, 1, kTiffRational, 94, 1, 0, "FocalLength"},
    {37396, kAny, kAny, kTiffShort, 95, 1, 1, "SubjectArea"},
    {37500, kAny, kAny, kTiffUndefined, 96, 1, 1, "MakerNote"},
    {37510, kAny, kAny, kTiffUndefined, 97, 1, 1, "UserComment"},
    {37520, kAny, kAny, kTiffAscii, 98, 1, 1, "SubSecTime"},
    {37521, kAny, kAny, kTiffAscii, 99, 1, 1, "SubSecTimeOriginal"},
    {37522, kAny, kAny, kTiffAscii, 100, 1, 1, "SubSecTimeDigitized"},
    {40960, 4, 4, kTiffUndefined, 101, 1, 0, "FlashpixVersion"},
    {40961, 1, 1, kTiffShort, 102, 1, 0, "ColorSpace"},
    {40962, 1, 1, kTiffLong, 103, 1, 0, "PixelXDimension"},
    {40962, 1, 1, kTiffShort, 104, 1, 0, "PixelXDimension"},
    {40963, 1, 1, kTiffLong, 105, 1, 0, "PixelYDimension"},
    {40963, 1, 1, kTiffShort, 106, 1, 0, "PixelYDimension"},
    {40964, 13, 13, kTiffAscii, 107, 1, 0, "RelatedSoundFile"},
    {41483, 1, 1, kTiffRational, 108, 1, 0, "FlashEnergy"},
    {41484, kAny, kAny, kTiffUndefined, 109, 1, 1, "SpatialFrequencyResponse"},
    {41486, 1, 1, kTiffRational, 110, 1, 0, "FocalPlaneXResolution"},
    {41487, 1, 1, kTiffRational, 111, 1, 0, "FocalPlaneYResolution"},
    {41488, 1, 1, kTiffShort, 112, 1, 0, "FocalPlaneResolutionUnit"},
    {41492, 2, 2, kTiffShort, 113, 1, 0, "SubjectLocation"},
    {41493, 1, 1, kTiffRational, 114, 1, 0, "ExposureIndex"},
    {41495, 1, 1, kTiffShort, 115, 1, 0, "SensingMethod"},
    {41728, 1, 1, kTiffUndefined, 116, 1, 0, "FileSource"},
    {41729, 1, 1, kTiffUndefined, 117, 1, 0, "SceneType"},
    {41730, kAny, kAny, kTiffUndefined, 118, 1, 1, "CFAPattern"},
    {41985, 1, 1, kTiffShort, 119, 1, 0, "CustomRendered"},
    {41986, 1, 1, kTiffShort, 120, 1, 0, "ExposureMode"},
    {41987, 1, 1, kTiffShort, 121, 1, 0, "WhiteBalance"},
    {41988, 1, 1, kTiffRational, 122, 1, 0, "DigitalZoomRatio"},
    {41989, 1, 1, kTiffShort, 123, 1, 0, "FocalLengthIn35mmFilm"},
    {41990, 1, 1, kTiffShort, 124, 1, 0, "SceneCaptureType"},
    {41992, 1, 1, kTiffShort, 125, 1, 0, "Contrast"},
    {41993, 1, 1, kTiffShort, 126, 1, 0, "Saturation"},
    {41994, 1, 1, kTiffShort, 127, 1, 0, "Sharpness"},
    {41995, kAny, kAny, kTiffUndefined, 64, 1, 1, "DeviceSettingDescription"},
    {41996, 1, 1, kTiffShort, 63, 1, 0, "SubjectDistanceRange"},
    {42016, 33, 33, kTiffAscii, 62, 1, 0, "ImageUniqueID"},
};
// Field bits run from 66 to 127 over the first 62 entries. The last three take 64, 63 and 62,
// because bits must stay below 128 and 65 belongs to the sentinel. A new entry needs a bit that is
// still free as well as a new count here.
static_assert(std::size(kExifFields) == 65);

// Tags run from 0 to 30 without a gap and each field bit is the tag plus 66. The Ref fields have
// count 2, one letter and its terminating zero. Latitudes and longitudes are three rationals:
// degrees, minutes and seconds.
constexpr CTiffFieldInfo kGpsFields[] = {
    {0, 4, 4, kTiffByte, 66, 1, 0, "GPSVersionID"},
    {1, 2, 2, kTiffAscii, 67, 1, 0, "GPSLatitudeRef"},
    {2, 3, 3, kTiffRational, 68, 1, 0, "GPSLatitude"},
    {3, 2, 2, kTiffAscii, 69, 1, 0, "GPSLongitudeRef"},
    {4, 3, 3, kTiffRational, 70, 1, 0, "GPSLongitude"},
    {5, 1, 1, kTiffByte, 71, 1, 0, "GPSAltitudeRef"},
    {6, 1, 1, kTiffRational, 72, 1, 0, "GPSAltitude"},
    {7, 3, 3, kTiffRational, 73, 1, 0, "GPSTimeStamp"},
    {8, kAny, kAny, kTiffAscii, 74, 1, 1, "GPSSatellites"},
    {9, 2, 2, kTiffAscii, 75, 1, 0, "GPSStatus"},
    {10, 2, 2, kTiffAscii, 76, 1, 0, "GPSMeasureMode"},
    {11, 1, 1, kTiffRational, 77, 1, 0, "GPSDOP"},
    {12, 2, 2, kTiffAscii, 78, 1, 0, "GPSSpeedRef"},
    {13, 1, 1, kTiffRational, 79, 1, 0, "GPSSpeed"},
    {14, 2, 2, kTiffAscii, 80, 1, 0, "GPSTrackRef"},
    {15, 1, 1, kTiffRational, 81, 1, 0, "GPSTrack"},
    {16, 2, 2, kTiffAscii, 82, 1, 0, "GPSImgDirectionRef"},
    {17, 1, 1, kTiffRational, 83, 1, 0, "GPSImgDirection"},
    {18, kAny, kAny, kTiffAscii, 84, 1, 1, "GPSMapDatum"},
    {19, 2, 2, kTiffAscii, 85, 1, 0, "GPSDestLatitudeRef"},
    {20, 3, 3, kTiffRational, 86, 1, 0, "GPSDestLatitude"},
    {21, 2, 2, kTiffAscii, 87, 1, 0, "GPSDestLongitudeRef"},
    {22, 3, 3, kTiffRational, 88, 1, 0, "GPSDestLongitude"},
    {23, 2, 2, kTiffAscii, 89, 1, 0, "GPSDestBearingRef"},
    {24, 1, 1, kTiffRational, 90, 1, 0, "GPSDestBearing"},
    {25, 2, 2, kTiffAscii, 91, 1, 0, "GPSDestDistanceRef"},
    {26, 1, 1, kTiffRational, 92, 1, 0, "GPSDestDistance"},
    {27, kAny, kAny, kTiffUndefined, 93, 1, 1, "GPSProcessingMethod"},
    {28, kAny, kAny, kTiffUndefined, 94, 1, 1, "GPSAreaInformation"},
    {29, 11, 11, kTiffAscii, 95, 1, 0, "GPSDateStamp"},
    {30, 1, 1, kTiffShort, 96, 1, 0, "GPSDifferential"},
};
static_assert(std::size(kGpsFields) == 31);

// The sentinel's tag 0 is also the tag of GPSVersionID, so lookups must never reach it. The index
// loop stops before it and GetFields leaves it out. Its field bit, 65, is used by neither table.
constexpr CTiffFieldInfo kSentinel = {0, 1, 1, kTiffLong, 65, 0, 0, "Sentinel"};

} // namespace

// Returns a view of a constant table, which stays valid for the life of the program, and sets
// group in all cases.
std::span<const CTiffFieldInfo> GetTiffSubDirectoryTable(uint32_t pointerTag, uint16_t& group)
{
    if (pointerTag == kTiffTagExifPointer) {
        group = 2;
        return kExifFields;
    }
    if (pointerTag == kTiffTagGpsPointer) {
        group = 3;
        return kGpsFields;
    }
    group = 0;
    return {};
}

// Works for an unknown pointer tag too: the table is then empty, the group 0, and lookups find
// nothing.
CPrivateDataSubDirectoryInfo::CPrivateDataSubDirectoryInfo(uint32_t pointerTag)
{
    const std::span<const CTiffFieldInfo> table = GetTiffSubDirectoryTable(pointerTag, m_group);
    m_fields.assign(table.begin(), table.end());
    // Runs before the sentinel is added, so the sentinel keeps its pass count of 0.
    for (CTiffFieldInfo& field : m_fields) field.passCount = 3;
    // Added even to an empty table. GetFields subtracts one from the size, which would wrap around
    // if the vector were empty.
    m_fields.push_back(kSentinel);
    // try_emplace leaves an existing key alone, so the first entry of a tag wins: 40962 maps to
    // position 37, its LONG entry, and not to the SHORT entry at 38. The index stores positions
    // rather than pointers, so it also holds for a copy of the object.
    for (size_t i = 0; i + 1 < m_fields.size(); ++i) m_index.try_emplace(m_fields[i].tag, i);
}

// The pointer leads into this object's own vector and must not be kept longer than the object.
const CTiffFieldInfo* CPrivateDataSubDirectoryInfo::FindField(uint32_t tag) const
{
    const auto it = m_index.find(tag);
    return it == m_index.end() ? nullptr : &m_fields[it->second];
}

// Scans the entries because the index knows just one per tag. Asking for 40962 as SHORT finds the
// second entry, which the lookup by tag alone cannot return.
const CTiffFieldInfo* CPrivateDataSubDirectoryInfo::FindField(uint32_t tag, uint32_t type) const
{
    for (const CTiffFieldInfo& field : GetFields())
        if (field.tag == tag && field.type == type) return &field;
    return nullptr;
}

} // namespace Vantor::BitmapIOInternal
