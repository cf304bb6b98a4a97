/*
 * Holds the constant tables of the formats and answers questions about numeric format codes from
 * them. A save goes from its arguments to a table entry by a scan in which the first match wins,
 * so the order of the rows is part of the rules. A read file's code is first folded to a
 * representative and then looked up in the same table. The depth and quality functions work from
 * the chosen code and hold no state.
 */
#include "engine/bitmapio/LeadToolsFormats.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOText.h"
#include "engine/bitmapio/TagMap.h"

#include <iterator>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr uint32_t kAllTypes = 0x1F;

// Compressions: name, colour types for layouts 9, 5, 10, 6, minimum qualities, display message.
constexpr CBitmapFileCompression kBmpNone[] = {{"none", 0x1F, 0x10, 0, 0, -1, -1, 10305}};
constexpr CBitmapFileCompression kOs2None[] = {{"none", 0x1F, 0, 0, 0, -1, -1, 10305}};
constexpr CBitmapFileCompression kJpeg[] = {{"jpeg", 0x18, 0, 0, 0, 1, 1, 10379}};
constexpr CBitmapFileCompression kAnyDefault[] = {{"default", 0x1F, 0, 0, 0, -1, -1, 10381}};
constexpr CBitmapFileCompression kTgaDefault[] = {{"default", 0x1C, 0, 0, 0, -1, -1, 10381}};

constexpr CBitmapFileCompression kPsdDefault[] = {{"default", kColourTypeGrey | kColourTypeTrueColour, 0, 0, 0, -1, -1, 10381}};

// Photo CD, FlashPix and PICT are not announced: no maintained library reads or writes them here.
// Flat PSD files are written by the PSD writer (grey or RGB) and read through their merged image.
constexpr CBitmapFileFormat kBmp = {"bmp", nullptr, 0, -1, -1, kUsageAll, kBmpNone, 1, ".bmp", 10245, 10245, nullptr, 0};
constexpr CBitmapFileFormat kOs2 = {"os2", nullptr, kFormatNotInOpenFilter, -1, -1, kUsageAll, kOs2None, 1, ".bmp", 10247, 10245, nullptr, 0};
constexpr CBitmapFileFormat kJpg = {"jpg", "jpeg", 0, 65535, 65535, kUsageAll, kJpeg, 1, ".jpg", 10248, 10249, nullptr, 1};
constexpr CBitmapFileFormat kPng = {"png", nullptr, 0, -1, -1, kUsageAll, kAnyDefault, 1, ".png", 10252, 10252, nullptr, 0};
constexpr CBitmapFileFormat kTga = {"tga", nullptr, 0, 20000, 20000, kUsageAll, kTgaDefault, 1, ".tga", 10253, 10254, nullptr, 0};
constexpr CBitmapFileFormat kPcx = {"pcx", nullptr, 0, 32766, 32766, kUsageAll, kAnyDefault, 1, ".pcx", 10264, 10264, nullptr, 0};
constexpr CBitmapFileFormat kPsd = {"psd", nullptr, 0, 30000, 30000, kUsageAll, kPsdDefault, 1, ".psd", 10255, 10255, nullptr, 1};
constexpr CBitmapFileFormat kRas = {"ras", nullptr, 0, 65535, 65535, kUsageAll, kAnyDefault, 1, ".ras", 10257, 10257, nullptr, 0};

constexpr const CBitmapFileFormat* kFormats[] = {&kBmp, &kOs2, &kJpg, &kPng, &kTga, &kPcx, &kPsd, &kRas};

constexpr uint32_t kGreyAndColour = kColourTypeGrey | kColourTypeTrueColour;

// The save formats in scan order. Left out, having no writer: PICT (56), Photo CD (57) and FlashPix
// (83 with JPEG, 80). The TIFF rows are written as TIFF through libtiff (format "ccitt4" too: a
// black-and-white group 4 TIFF), "psd" by the PSD writer.
constexpr SLeadToolsSaveFormat kSaveFormats[] = {
    {6, "bmp", nullptr, kAllTypes},
    {74, "os2", nullptr, kAllTypes},
    {1, "pcx", nullptr, kAllTypes},
    {4, "tga", nullptr, kAllTypes},
    {29, "ccitt4", nullptr, kAllTypes},
    {55, "ras", nullptr, kAllTypes},
    {75, "png", nullptr, kAllTypes},
    {76, "psd", nullptr, kGreyAndColour},
    {1, "pcx", nullptr, kAllTypes},
    {11, "tif", "jpeg", kAllTypes},
    {24, "tif", "jpeg", kAllTypes},
    {22, "tif", "jpeg", kAllTypes},
    {25, "tif", "ccitt4", kColourTypeBlackWhite},
    {87, "tif", "packbits", kAllTypes},
    {3, "tif", nullptr, kAllTypes},
    {98, "jpg", nullptr, kAllTypes},
    {21, "jpg", nullptr, kColourTypeGrey},
    {23, "jpg", nullptr, kColourTypeGrey},
    {10, "jpg", nullptr, kColourTypeGrey},
};
// Shares code 10 with the last row of the scan table but takes all colour types, where that row
// takes grey alone.
constexpr SLeadToolsSaveFormat kJfifFormat = {10, "jpg", nullptr, kAllTypes};
// Has the same code as the "jpg" row, 98, so the code does not tell the two apart; the format name
// does.
constexpr SLeadToolsSaveFormat kDefaultFormat = {98, "leadtools", nullptr, kAllTypes};

bool HasExifOrGps(const CTagMap& map) { return map.HasGroup(kTagGroupExif) || map.HasGroup(kTagGroupGps); }

} // namespace

// These accessors hand out views of and references to constant arrays, which stay valid for the
// whole run.
std::span<const CBitmapFileFormat* const> GetLeadToolsFormats() { return kFormats; }
std::span<const SLeadToolsSaveFormat> GetLeadToolsSaveFormats() { return kSaveFormats; }
const SLeadToolsSaveFormat& GetLeadToolsJfifFormat() { return kJfifFormat; }
const SLeadToolsSaveFormat& GetLeadToolsDefaultFormat() { return kDefaultFormat; }

// Specific rows have to stand before general ones. For "tif" with "ccitt4", a black-and-white
// picture stops at code 25, while a grey one fails that row's colour mask and goes on to code 3,
// whose null compression takes anything.
const SLeadToolsSaveFormat* FindLeadToolsSaveFormat(const CBitmapFileSaveArguments& arguments)
{
    // A format may be named by its alias ("jpeg").
    const char* name = arguments.GetFormatName();
    // Turns an alias into the name the scan table uses. Names that are not announced here, such as
    // "tif", match nothing and go into the scan as given.
    for (const CBitmapFileFormat* format : kFormats)
        if (format->MatchesName(name)) name = format->name;
    for (const SLeadToolsSaveFormat& entry : kSaveFormats) {
        if (!EqualsNoCase(entry.format, name)) continue;
        if (entry.compression && !EqualsNoCase(entry.compression, arguments.GetCompressionName())) continue;
        if (!(entry.colourTypes & uint32_t(arguments.colourType))) continue;
        // Metadata without EXIF or GPS tags switches to the JFIF entry; no metadata at all stays
        // with code 98.
        if (entry.code == 98 && arguments.metadata && !HasExifOrGps(*arguments.metadata)) return &kJfifFormat;
        return &entry;
    }
    return nullptr;
}

// Related codes are folded so that one row can serve them: 97 becomes 3 and names "tif", 101
// becomes 98 and names "jpg". A code without a row after folding gives the default entry, so the
// result is a valid reference for any input.
const SLeadToolsSaveFormat& FindLeadToolsReadFormat(int32_t code)
{
    if (code >= 27 && code <= 29) code = 27;
    else if (code == 81 || code == 82) code = 80;
    else if (code == 86 || code == 94) code = 17;
    else if (code == 96 || code == 97 || code == 141) code = 3;
    else if (code == 101) code = 98;
    for (const SLeadToolsSaveFormat& entry : kSaveFormats)
        if (entry.code == code) return entry;
    return kDefaultFormat;
}

bool IsLeadToolsJpegFormat(int32_t code)
{
    // The JPEG-in-TIFF codes 11, 22 and 24 are missing here, and the TIFF test below leaves them
    // out too, so both functions answer false for them.
    switch (code) {
    case 10: case 21: case 23: case 82: case 83: case 98: case 101: case 171: case 172: case 173: return true;
    default: return false;
    }
}

bool IsLeadToolsTiffWithoutJpeg(int32_t code, const char* compression)
{
    const bool tiff = code == 3 || code == 17 || code == 25 || code == 27 || code == 28 || code == 29 ||
                      (code >= 85 && code <= 88) || (code >= 93 && code <= 97) || (code >= 138 && code <= 141) ||
                      code == 155 || code == 166 || code == 167;
    // A null compression counts as not JPEG. Code 3 can carry any compression, which is why the
    // code alone does not decide.
    return tiff && !EqualsNoCase(compression ? compression : "", "jpeg");
}

int32_t GetLeadToolsBitsPerPixel(int32_t colourType, bool alpha, int32_t code)
{
    // Group 4 holds black and white only; JPEG holds grey or colour without alpha.
    if (code == 25 || code == 29) return 1;
    // Alpha is ignored for these codes: true colour with alpha gives 24 here but 32 for code 3.
    if (code == 11 || code == 22 || code == 24) return colourType == kColourTypeGrey ? 0 : 24;
    switch (colourType) {
    case kColourTypeBlackWhite: return 1;
    case kColourTypePalette16: return 4;
    case kColourTypePalette256: return 8;
    case kColourTypeTrueColour: return alpha ? 32 : 24;
    // Grey without alpha gives 0 for most codes, the same number the default branch returns for an
    // unknown colour type, so 0 does not prove that the picture is grey.
    case kColourTypeGrey: return code == 80 || code == 83 ? 8 : alpha ? 32 : 0;
    default: return 0;
    }
}

int32_t GetLeadToolsQualityFactor(int32_t quality, int32_t code)
{
    if (code == 75) return 0;
    // Out-of-range qualities are clamped to the ends of the factor's range, so the formula below
    // sees 1 to 255.
    if (quality < 1) return 2;
    if (quality > 255) return 255;
    // Stretches 1..255 onto 2..255; the added 2.5 is the lower end plus a half, so the cast
    // rounds. Quality 1 gives 2.5 and thus 2, 128 gives 129, and 255 gives 255.5 and thus 255.
    return int32_t((quality - 1) / 254.0 * 253 + 2.5);
}

} // namespace Vantor::BitmapIOInternal
