// The records by which image file libraries announce what they write and read: a format
// (CBitmapFileFormat) with its compressions (CBitmapFileCompression), and the codes they share with
// the save arguments: colour types, projection (usage) bits, channel layouts and format flags.
//
// The records of the built-in libraries are constant tables that live as long as the program; the
// records of template formats live as long as their templates. Keys compare without regard to
// ASCII case.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Vantor {

class CBitmapFileSaveArguments;
class CError;
class CMultiResolutionBitmap;
class IProgressNotifier2;

// Colour types of a save: the value of the save arguments and the bits of the compression masks.
inline constexpr int32_t kColourTypeTrueColour = 16;
inline constexpr int32_t kColourTypeGrey = 8;
inline constexpr int32_t kColourTypePalette256 = 4;
inline constexpr int32_t kColourTypePalette16 = 2;
inline constexpr int32_t kColourTypeBlackWhite = 1;

// Projection bits: an image has one, a format accepts a mask of them.
inline constexpr uint32_t kUsageRectilinear = 1;
inline constexpr uint32_t kUsageEquirectangular = 2;
inline constexpr uint32_t kUsageEquirectangular360 = 4;
inline constexpr uint32_t kUsageVerticalEquirectangular = 8;
inline constexpr uint32_t kUsageVerticalEquirectangular360 = 16;
inline constexpr uint32_t kUsageAll = 0x1F;

// Channel layouts: one bit of each pair.
inline constexpr uint32_t kLayout8Bits = 1;
inline constexpr uint32_t kLayout16Bits = 2;
inline constexpr uint32_t kLayoutAlpha = 4;
inline constexpr uint32_t kLayoutNoAlpha = 8;

// Format flags.
inline constexpr uint8_t kFormatWritesHtml = 0x01;          // a template format writing a page
inline constexpr uint8_t kFormatNotInOpenFilter = 0x02;     // left out of the open filter
inline constexpr uint8_t kFormatLayered = 0x10;             // offered only for more than one layer
inline constexpr uint8_t kFormatColourFromFirstLayer = 0x20; // the save dialog's colour type

struct CBitmapFileCompression {
    char name[16];                  // "none", "jpeg", "packbits", "LZW", "ccitt4", "zip", "default"
    uint32_t colourTypes8;          // colour types allowed with 8 bits, no alpha (layout 9)
    uint32_t colourTypes8Alpha;     // 8 bits with alpha (layout 5)
    uint32_t colourTypes16;         // 16 bits, no alpha (layout 10)
    uint32_t colourTypes16Alpha;    // 16 bits with alpha (layout 6)
    int32_t minimumQualityColour;   // for colour types 16, 4 and 2; -1: takes no quality
    int32_t minimumQualityGrey;     // for colour types 8 and 1
    uint32_t displayId;             // message of the display name; 0: not shown

    // The masks of every layout that holds all bits of the given one, joined; 0 when none does.
    uint32_t GetLayoutColourTypes(uint32_t layout) const;
};

// The HTML template behind a template format. The template library saves through it, so the
// image file libraries need not know how templates run.
class IBitmapFileTemplate {
public:
    virtual std::string GetDescription() const = 0;
    // Saves the whole bitmap in the template's inner format and writes the page named by the
    // arguments' file name; false with the messages in errors.
    virtual bool Run(const CBitmapFileSaveArguments& arguments, CMultiResolutionBitmap& bitmap, CError& errors,
                     IProgressNotifier2* progress) const = 0;
    // The file the image would be saved to, worked out without running the template.
    virtual bool GetImageFileName(std::string& imageName, const CBitmapFileSaveArguments& arguments) const = 0;

protected:
    ~IBitmapFileTemplate() = default;
};

// A plain aggregate, so that libraries write their tables as constants.
class CBitmapFileFormat {
public:
    const char* name;                       // the key: "bmp", "jpg", "tif", "psd-ml" ...
    const char* alias;                      // a second key ("jpeg", "tiff") or null
    uint8_t flags;                          // kFormat... bits
    int32_t maximumWidth;                   // -1: no limit
    int32_t maximumHeight;                  // -1: no limit
    uint32_t usageMask;                     // projection bits of the pictures it may receive
    const CBitmapFileCompression* compressions; // null when it has none
    uint32_t compressionCount;
    const char* defaultExtension;           // with its dot (".jpg"); set for every format that saves
    uint32_t saveFilterId;                  // message of its save-filter entry; 0: not saved
    uint32_t openFilterId;                  // message of its open-filter entry; 0: not read back
    const IBitmapFileTemplate* formatTemplate; // the template behind a template format, or null
    uint8_t optionFlag;                     // an option of the save dialog enabled for the format

    std::span<const CBitmapFileCompression> GetCompressions() const
    {
        return compressions ? std::span(compressions, compressionCount) : std::span<const CBitmapFileCompression>();
    }
    // The name, then the alias.
    bool MatchesName(std::string_view text) const;
    // Every colour type of every compression; 0 without compressions.
    uint32_t GetSupportedColourTypes() const;
    // The template's description, else the save-filter message ("" when the message is missing).
    // The part before the first "|" is the display name.
    std::string GetDescription() const;
};

} // namespace Vantor
