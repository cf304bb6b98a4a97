/*
 * Holds the built-in table of metadata fields and turns it into a lookup by tag id. The first
 * lookup builds the catalogue: each row passes through AddTagDescription, which fills in omitted
 * counts and stores the entry under its id. Later lookups read the same finished catalogue, which
 * is constant from then on, so the entries they return can be kept and read without a lock.
 * CTag::GetDisplayName takes a field's message or name from an entry, and CTagByte::GetText takes
 * the flags that choose between text and hexadecimal.
 */
#include "engine/bitmapio/TagCatalogue.h"

#include "engine/bitmapio/Tag.h"

namespace Vantor::BitmapIOInternal {

namespace {

// One row of the table below. It has the same values as a catalogue entry except for the name,
// which BuildTagCatalogue passes as null, so a row's display name comes from its message alone.
// Rows are initialised by position: the order of the fields here has to match the order of the
// values in every row, and since they are all integers, two swapped fields could compile
// unnoticed.
struct SKnownTag {
    // The full id with its group in the upper 16 bits, not the bare field number. The main TIFF
    // directory is group 0, so its rows can use plain numbers such as 306, while EXIF 0x9003 is
    // stored as 0x29003 and IPTC 2:25 as 0x10219. The same number in two groups therefore makes
    // two separate entries.
    uint32_t id;
    // The class code in the low 4 bits, with the catalogue flags combined above it. A byte field
    // shown as text is 2 | 0x200 = 0x202. Code that compares the class has to mask with
    // kTagTypeMask first, or flagged rows will not match.
    int32_t type;
    // Counts elements, not bytes: GPSLatitude has 3 rationals, which take 24 bytes. For text in
    // the TIFF and EXIF rows the terminating zero counts too, so the 20 of DateTime is 19
    // characters and a zero, whereas the 8 of an IPTC date is its eight digits alone.
    int32_t minCount;
    // Equal to minCount for fields of fixed length. The value -1 lies below every minimum in the
    // table, so it must be handled apart and not compared as an ordinary upper limit.
    int32_t maxCount;
    // The message that holds the name users see. Fields that exist in both the TIFF and the EXIF
    // directory share one message, such as 10421 for both DateTime rows, so changing that text
    // renames both. An entry with 0 here has no message and shows its plain name instead.
    int32_t messageId;
};

// Named after the TIFF 6.0, EXIF 2.2 (with its GPS directory) and IPTC-IIM definitions; the names
// users see are the messages' texts.
constexpr SKnownTag kKnownTags[] = {
    // Main TIFF directory
    {315, kTagTypeString, 1, -1, 10419}, // Artist
    {33432, kTagTypeString, 1, -1, 10420}, // Copyright
    {306, kTagTypeString, 20, 20, 10421}, // DateTime
    {270, kTagTypeString, 1, -1, 10422}, // ImageDescription
    {316, kTagTypeString, 1, -1, 10423}, // HostComputer
    {271, kTagTypeString, 1, -1, 10424}, // Make
    {272, kTagTypeString, 1, -1, 10425}, // Model
    {269, kTagTypeString, 1, -1, 10426}, // DocumentName
    {305, kTagTypeString, 1, -1, 10427}, // Software
    {285, kTagTypeString, 1, -1, 10428}, // PageName
    {700, kTagTypeByte | kTagShowAsText, 1, -1, 10563}, // XMP packet
    {34675, kTagTypeByte | kTagShowAsHex, 1, -1, 10562}, // ICC profile

    // IPTC, record 2
    {MakeIptcTagId(2, 0), kTagTypeByte, 2, 2, 10429}, // Record Version
    {MakeIptcTagId(2, 3), kTagTypeString, 3, 67, 10430}, // Object Type Reference
    {MakeIptcTagId(2, 4), kTagTypeString | kTagRepeatable, 4, 68, 10431}, // Object Attribute Reference
    {MakeIptcTagId(2, 5), kTagTypeString, 1, 64, 10432}, // Object Name
    {MakeIptcTagId(2, 7), kTagTypeString, 1, 64, 10433}, // Edit Status
    {MakeIptcTagId(2, 8), kTagTypeString, 2, 2, 10434}, // Editorial Update
    {MakeIptcTagId(2, 10), kTagTypeString, 1, 1, 10435}, // Urgency
    {MakeIptcTagId(2, 12), kTagTypeString | kTagRepeatable, 13, 236, 10436}, // Subject Reference
    {MakeIptcTagId(2, 15), kTagTypeString, 1, 3, 10437}, // Category
    {MakeIptcTagId(2, 20), kTagTypeString | kTagRepeatable, 1, 32, 10438}, // Supplemental Category
    {MakeIptcTagId(2, 22), kTagTypeString, 1, 32, 10439}, // Fixture Identifier
    {MakeIptcTagId(2, 25), kTagTypeString | kTagRepeatable, 1, 64, 10440}, // Keywords
    {MakeIptcTagId(2, 26), kTagTypeString | kTagRepeatable, 3, 3, 10441}, // Content Location Code
    {MakeIptcTagId(2, 27), kTagTypeString | kTagRepeatable, 1, 64, 10442}, // Content Location Name
    {MakeIptcTagId(2, 30), kTagTypeString, 8, 8, 10443}, // Release Date
    {MakeIptcTagId(2, 35), kTagTypeString, 11, 11, 10444}, // Release Time
    {MakeIptcTagId(2, 37), kTagTypeString, 8, 8, 10445}, // Expiration Date
    {MakeIptcTagId(2, 38), kTagTypeString, 11, 11, 10446}, // Expiration Time
    {MakeIptcTagId(2, 40), kTagTypeString, 1, 256, 10447}, // Special Instructions
    {MakeIptcTagId(2, 42), kTagTypeString, 2, 2, 10448}, // Action Advised
    {MakeIptcTagId(2, 45), kTagTypeString | kTagRepeatable, 1, 10, 10449}, // Reference Service
    {MakeIptcTagId(2, 47), kTagTypeString | kTagRepeatable, 8, 8, 10450}, // Reference Date
    {MakeIptcTagId(2, 50), kTagTypeString | kTagRepeatable, 8, 8, 10451}, // Reference Number
    {MakeIptcTagId(2, 55), kTagTypeString, 8, 8, 10452}, // Date Created
    {MakeIptcTagId(2, 60), kTagTypeString, 11, 11, 10453}, // Time Created
    {MakeIptcTagId(2, 62), kTagTypeString, 8, 8, 10454}, // Digital Creation Date
    {MakeIptcTagId(2, 63), kTagTypeString, 11, 11, 10455}, // Digital Creation Time
    {MakeIptcTagId(2, 65), kTagTypeString, 1, 32, 10456}, // Originating Program
    {MakeIptcTagId(2, 70), kTagTypeString, 1, 10, 10457}, // Program Version
    {MakeIptcTagId(2, 75), kTagTypeString, 1, 1, 10458}, // Object Cycle
    {MakeIptcTagId(2, 80), kTagTypeString | kTagRepeatable, 1, 32, 10459}, // By-line
    {MakeIptcTagId(2, 85), kTagTypeString | kTagRepeatable, 1, 32, 10460}, // By-line Title
    {MakeIptcTagId(2, 90), kTagTypeString, 1, 32, 10461}, // City
    {MakeIptcTagId(2, 92), kTagTypeString, 1, 32, 10462}, // Sub-location
    {MakeIptcTagId(2, 95), kTagTypeString, 1, 32, 10463}, // Province/State
    {MakeIptcTagId(2, 100), kTagTypeString, 3, 3, 10464}, // Country Code
    {MakeIptcTagId(2, 101), kTagTypeString, 1, 64, 10465}, // Country Name
    {MakeIptcTagId(2, 103), kTagTypeString, 1, 32, 10466}, // Original Transmission Reference
    {MakeIptcTagId(2, 105), kTagTypeString, 1, 256, 10467}, // Headline
    {MakeIptcTagId(2, 110), kTagTypeString, 1, 32, 10468}, // Credit
    {MakeIptcTagId(2, 115), kTagTypeString, 1, 32, 10469}, // Source
    {MakeIptcTagId(2, 116), kTagTypeString, 1, 128, 10470}, // Copyright Notice
    {MakeIptcTagId(2, 118), kTagTypeString | kTagRepeatable, 1, 128, 10471}, // Contact
    {MakeIptcTagId(2, 120), kTagTypeString, 1, 2000, 10472}, // Caption/Abstract
    {MakeIptcTagId(2, 122), kTagTypeString | kTagRepeatable, 1, 32, 10473}, // Writer/Editor
    {MakeIptcTagId(2, 135), kTagTypeString, 2, 3, 10474}, // Language Identifier

    // EXIF directory
    {MakeTagId(kTagGroupExif, 0x010D), kTagTypeString, 1, -1, 10426}, // DocumentName
    {MakeTagId(kTagGroupExif, 0x010E), kTagTypeString, 1, -1, 10422}, // ImageDescription
    {MakeTagId(kTagGroupExif, 0x010F), kTagTypeString, 1, -1, 10424}, // Make
    {MakeTagId(kTagGroupExif, 0x0110), kTagTypeString, 1, -1, 10425}, // Model
    {MakeTagId(kTagGroupExif, 0x0131), kTagTypeString, 1, -1, 10427}, // Software
    {MakeTagId(kTagGroupExif, 0x0132), kTagTypeString, 20, 20, 10421}, // DateTime
    {MakeTagId(kTagGroupExif, 0x013B), kTagTypeString, 1, -1, 10419}, // Artist
    {MakeTagId(kTagGroupExif, 0x8298), kTagTypeString, 1, -1, 10420}, // Copyright
    {MakeTagId(kTagGroupExif, 0x829A), kTagTypeUnsignedRational, 1, 1, 10475}, // ExposureTime
    {MakeTagId(kTagGroupExif, 0x829D), kTagTypeUnsignedRational, 1, 1, 10476}, // FNumber
    {MakeTagId(kTagGroupExif, 0x8822), kTagTypeUnsignedShort, 1, 1, 10477}, // ExposureProgram
    {MakeTagId(kTagGroupExif, 0x8824), kTagTypeString, 1, -1, 10478}, // SpectralSensitivity
    {MakeTagId(kTagGroupExif, 0x8827), kTagTypeUnsignedShort, 1, -1, 10479}, // ISOSpeedRatings
    {MakeTagId(kTagGroupExif, 0x8828), kTagTypeByte, 1, -1, 10480}, // OECF
    {MakeTagId(kTagGroupExif, 0x9000), kTagTypeByte | kTagShowAsText, 4, 4, 10481}, // ExifVersion
    {MakeTagId(kTagGroupExif, 0x9003), kTagTypeString, 20, 20, 10482}, // DateTimeOriginal
    {MakeTagId(kTagGroupExif, 0x9004), kTagTypeString, 20, 20, 10483}, // DateTimeDigitized
    {MakeTagId(kTagGroupExif, 0x9101), kTagTypeByte, 4, 4, 10484}, // ComponentsConfiguration
    {MakeTagId(kTagGroupExif, 0x9102), kTagTypeUnsignedRational, 1, 1, 10485}, // CompressedBitsPerPixel
    {MakeTagId(kTagGroupExif, 0x927C), kTagTypeByte, 1, -1, 10486}, // MakerNote
    {MakeTagId(kTagGroupExif, 0x9286), kTagTypeByte, 1, -1, 10487}, // UserComment
    {MakeTagId(kTagGroupExif, 0x9290), kTagTypeString, 1, -1, 10488}, // SubSecTime
    {MakeTagId(kTagGroupExif, 0x9291), kTagTypeString, 1, -1, 10489}, // SubSecTimeOriginal
    {MakeTagId(kTagGroupExif, 0x9292), kTagTypeString, 1, -1, 10490}, // SubSecTimeDigitized
    {MakeTagId(kTagGroupExif, 0x9201), kTagTypeSignedRational, 1, 1, 10491}, // ShutterSpeedValue
    {MakeTagId(kTagGroupExif, 0x9202), kTagTypeUnsignedRational, 1, 1, 10492}, // ApertureValue
    {MakeTagId(kTagGroupExif, 0x9203), kTagTypeSignedRational, 1, 1, 10493}, // BrightnessValue
    {MakeTagId(kTagGroupExif, 0x9204), kTagTypeSignedRational, 1, 1, 10494}, // ExposureBiasValue
    {MakeTagId(kTagGroupExif, 0x9205), kTagTypeUnsignedRational, 1, 1, 10495}, // MaxApertureValue
    {MakeTagId(kTagGroupExif, 0x9206), kTagTypeUnsignedRational, 1, 1, 10496}, // SubjectDistance
    {MakeTagId(kTagGroupExif, 0x9207), kTagTypeUnsignedShort, 1, 1, 10497}, // MeteringMode
    {MakeTagId(kTagGroupExif, 0x9208), kTagTypeUnsignedShort, 1, 1, 10498}, // LightSource
    {MakeTagId(kTagGroupExif, 0x9209), kTagTypeUnsignedShort, 1, 1, 10499}, // Flash
    {MakeTagId(kTagGroupExif, 0x920A), kTagTypeUnsignedRational, 1, 1, 10500}, // FocalLength
    {MakeTagId(kTagGroupExif, 0x9214), kTagTypeUnsignedShort, 2, 4, 10501}, // SubjectArea
    {MakeTagId(kTagGroupExif, 0xA000), kTagTypeByte | kTagShowAsText, 4, 4, 10502}, // FlashpixVersion
    {MakeTagId(kTagGroupExif, 0xA001), kTagTypeUnsignedShort, 1, 1, 10503}, // ColorSpace
    {MakeTagId(kTagGroupExif, 0xA002), kTagTypeUnsignedShort, 1, 1, 10504}, // PixelXDimension
    {MakeTagId(kTagGroupExif, 0xA003), kTagTypeUnsignedShort, 1, 1, 10505}, // PixelYDimension
    {MakeTagId(kTagGroupExif, 0xA004), kTagTypeString, 1, 13, 10506}, // RelatedSoundFile
    {MakeTagId(kTagGroupExif, 0xA420), kTagTypeString, 33, 33, 10507}, // ImageUniqueID
    {MakeTagId(kTagGroupExif, 0xA20B), kTagTypeUnsignedRational, 1, 1, 10508}, // FlashEnergy
    {MakeTagId(kTagGroupExif, 0xA20C), kTagTypeByte, 1, -1, 10509}, // SpatialFrequencyResponse
    {MakeTagId(kTagGroupExif, 0xA20E), kTagTypeUnsignedRational, 1, 1, 10510}, // FocalPlaneXResolution
    {MakeTagId(kTagGroupExif, 0xA20F), kTagTypeUnsignedRational, 1, 1, 10511}, // FocalPlaneYResolution
    {MakeTagId(kTagGroupExif, 0xA210), kTagTypeUnsignedShort, 1, 1, 10512}, // FocalPlaneResolutionUnit
    {MakeTagId(kTagGroupExif, 0xA214), kTagTypeUnsignedShort, 2, 2, 10513}, // SubjectLocation
    {MakeTagId(kTagGroupExif, 0xA215), kTagTypeUnsignedRational, 1, 1, 10514}, // ExposureIndex
    {MakeTagId(kTagGroupExif, 0xA217), kTagTypeUnsignedShort, 1, 1, 10515}, // SensingMethod
    {MakeTagId(kTagGroupExif, 0xA300), kTagTypeByte, 1, -1, 10516}, // FileSource
    {MakeTagId(kTagGroupExif, 0xA301), kTagTypeByte, 1, -1, 10517}, // SceneType
    {MakeTagId(kTagGroupExif, 0xA302), kTagTypeByte, 1, -1, 10518}, // CFAPattern
    {MakeTagId(kTagGroupExif, 0xA401), kTagTypeUnsignedShort, 1, 1, 10519}, // CustomRendered
    {MakeTagId(kTagGroupExif, 0xA402), kTagTypeUnsignedShort, 1, 1, 10520}, // ExposureMode
    {MakeTagId(kTagGroupExif, 0xA403), kTagTypeUnsignedShort, 1, 1, 10521}, // WhiteBalance
    {MakeTagId(kTagGroupExif, 0xA404), kTagTypeUnsignedRational, 1, 1, 10522}, // DigitalZoomRatio
    {MakeTagId(kTagGroupExif, 0xA405), kTagTypeUnsignedShort, 1, 1, 10523}, // FocalLengthIn35mmFilm
    {MakeTagId(kTagGroupExif, 0xA406), kTagTypeUnsignedShort, 1, 1, 10524}, // SceneCaptureType
    {MakeTagId(kTagGroupExif, 0xA407), kTagTypeUnsignedShort, 1, 1, 10525}, // GainControl
    {MakeTagId(kTagGroupExif, 0xA408), kTagTypeUnsignedShort, 1, 1, 10526}, // Contrast
    {MakeTagId(kTagGroupExif, 0xA409), kTagTypeUnsignedShort, 1, 1, 10527}, // Saturation
    {MakeTagId(kTagGroupExif, 0xA40A), kTagTypeUnsignedShort, 1, 1, 10528}, // Sharpness
    {MakeTagId(kTagGroupExif, 0xA40B), kTagTypeByte, 1, -1, 10529}, // DeviceSettingDescription
    {MakeTagId(kTagGroupExif, 0xA40C), kTagTypeUnsignedShort, 1, 1, 10530}, // SubjectDistanceRange

    // GPS directory
    {MakeTagId(kTagGroupGps, 0x0000), kTagTypeByte | kTagShowAsText, 4, 4, 10531}, // GPSVersionID
    {MakeTagId(kTagGroupGps, 0x0001), kTagTypeString, 2, 2, 10532}, // GPSLatitudeRef
    {MakeTagId(kTagGroupGps, 0x0002), kTagTypeUnsignedRational, 3, 3, 10533}, // GPSLatitude
    {MakeTagId(kTagGroupGps, 0x0003), kTagTypeString, 2, 2, 10534}, // GPSLongitudeRef
    {MakeTagId(kTagGroupGps, 0x0004), kTagTypeUnsignedRational, 3, 3, 10535}, // GPSLongitude
    {MakeTagId(kTagGroupGps, 0x0005), kTagTypeByte, 1, -1, 10536}, // GPSAltitudeRef
    {MakeTagId(kTagGroupGps, 0x0006), kTagTypeUnsignedRational, 1, 1, 10537}, // GPSAltitude
    {MakeTagId(kTagGroupGps, 0x0007), kTagTypeUnsignedRational, 3, 3, 10538}, // GPSTimeStamp
    {MakeTagId(kTagGroupGps, 0x0008), kTagTypeString, 1, -1, 10539}, // GPSSatellites
    {MakeTagId(kTagGroupGps, 0x0009), kTagTypeString, 2, 2, 10540}, // GPSStatus
    {MakeTagId(kTagGroupGps, 0x000A), kTagTypeString, 2, 2, 10541}, // GPSMeasureMode
    {MakeTagId(kTagGroupGps, 0x000B), kTagTypeUnsignedRational, 1, 1, 10542}, // GPSDOP
    {MakeTagId(kTagGroupGps, 0x000C), kTagTypeString, 2, 2, 10543}, // GPSSpeedRef
    {MakeTagId(kTagGroupGps, 0x000D), kTagTypeUnsignedRational, 1, 1, 10544}, // GPSSpeed
    {MakeTagId(kTagGroupGps, 0x000E), kTagTypeString, 2, 2, 10545}, // GPSTrackRef
    {MakeTagId(kTagGroupGps, 0x000F), kTagTypeUnsignedRational, 1, 1, 10546}, // GPSTrack
    {MakeTagId(kTagGroupGps, 0x0010), kTagTypeString, 2, 2, 10547}, // GPSImgDirectionRef
    {MakeTagId(kTagGroupGps, 0x0011), kTagTypeUnsignedRational, 1, 1, 10548}, // GPSImgDirection
    {MakeTagId(kTagGroupGps, 0x0012), kTagTypeString, 1, -1, 10549}, // GPSMapDatum
    {MakeTagId(kTagGroupGps, 0x0013), kTagTypeString, 2, 2, 10550}, // GPSDestLatitudeRef
    {MakeTagId(kTagGroupGps, 0x0014), kTagTypeUnsignedRational, 3, 3, 10551}, // GPSDestLatitude
    {MakeTagId(kTagGroupGps, 0x0015), kTagTypeString, 2, 2, 10552}, // GPSDestLongitudeRef
    {MakeTagId(kTagGroupGps, 0x0016), kTagTypeUnsignedRational, 3, 3, 10553}, // GPSDestLongitude
    {MakeTagId(kTagGroupGps, 0x0017), kTagTypeString, 2, 2, 10554}, // GPSDestBearingRef
    {MakeTagId(kTagGroupGps, 0x0018), kTagTypeUnsignedRational, 1, 1, 10555}, // GPSDestBearing
    {MakeTagId(kTagGroupGps, 0x0019), kTagTypeString, 2, 2, 10556}, // GPSDestDistanceRef
    {MakeTagId(kTagGroupGps, 0x001A), kTagTypeUnsignedRational, 1, 1, 10557}, // GPSDestDistance
    {MakeTagId(kTagGroupGps, 0x001B), kTagTypeByte, 1, -1, 10558}, // GPSProcessingMethod
    {MakeTagId(kTagGroupGps, 0x001C), kTagTypeByte, 1, -1, 10559}, // GPSAreaInformation
    {MakeTagId(kTagGroupGps, 0x001D), kTagTypeString, 11, 11, 10560}, // GPSDateStamp
    {MakeTagId(kTagGroupGps, 0x001E), kTagTypeUnsignedShort, 1, 1, 10561}, // GPSDifferential
};

} // namespace

// Stores one description under its id, replacing an entry that already has that id. A count of 0
// means "not given" and is filled in from the other count and the type. With both counts 0, text
// or bytes get 1 to -1 and other types 1 to 1. Counts of 0 and 5 become 1 to 5, 2 and 0 become 2
// to -1, and 13 and 236 stay as they are. The rows of the built-in table give both counts, so they
// pass through unchanged.
void AddTagDescription(CTagCatalogue& catalogue, uint32_t id, int32_t type, int32_t minCount, int32_t maxCount,
                       const char* name, int32_t messageId)
{
    // This test has to come before minCount is overwritten, because a missing maximum is filled in
    // differently depending on whether the minimum was given.
    if (minCount == 0) {
        minCount = 1;
        // The flags have to be masked off before the comparison: 0x202, bytes shown as text, would
        // otherwise not equal kTagTypeByte and would get a maximum of 1 instead of -1.
        const int32_t kind = type & kTagTypeMask;
        // Text and bytes usually form one value out of many elements, so their default maximum is
        // left open, while a number defaults to a single element. A maximum that was given is kept
        // even though the minimum was not.
        if (maxCount == 0) maxCount = (kind == kTagTypeString || kind == kTagTypeByte) ? -1 : 1;
    } else if (maxCount == 0) {
        // With an explicit minimum the type no longer matters: even a numeric field gets an open
        // maximum, since a default of 1 could fall below a minimum such as 2.
        maxCount = -1;
    }
    // Assignment through the index adds the id or overwrites its entry, so the last description
    // added for an id wins. The type is stored with its flags, which CTagByte::GetText tests
    // later. A null name becomes "", because GetDisplayName makes a std::string from the name, and
    // that must not be done from a null pointer.
    catalogue[id] = CTagDescription{type, minCount, maxCount, name ? name : "", messageId};
}

// Adds the built-in rows to the given catalogue without emptying it first. Entries under other ids
// stay, and entries under a built-in id are replaced, so descriptions meant to override the table
// have to be added after this call.
void BuildTagCatalogue(CTagCatalogue& catalogue)
{
    // The order of the rows matters only if an id occurs twice, in which case the later row would
    // silently replace the earlier one. The null name leaves "" as the fallback when a row's
    // message cannot be loaded.
    for (const SKnownTag& tag : kKnownTags)
        AddTagDescription(catalogue, tag.id, tag.type, tag.minCount, tag.maxCount, nullptr, tag.messageId);
}

// Returns the one catalogue of the process, building it on the first call. Nothing that runs
// during the build may call this function or FindTagDescription, because entering the
// initialisation of a local static again from within itself is undefined behaviour.
const CTagCatalogue& EnsureTagCatalogue()
{
    // A function-local static is built by the first caller while the others wait; a build that
    // throws leaves it unbuilt for the next caller.
    static const CTagCatalogue catalogue = [] {
        // Filled as a local object first, because the static itself is const and cannot take
        // entries after its initialisation. If adding an entry throws, this partial catalogue is
        // destroyed and no caller gets to see it.
        CTagCatalogue built;
        BuildTagCatalogue(built);
        return built;
    }();
    // The reference stays valid until static objects are destroyed at program exit, so destructors
    // of other static objects should not rely on it.
    return catalogue;
}

// Finds the description of a full tag id, group included, or returns null for an id that is not
// catalogued. Files may carry such ids, so callers have to test the result, as GetDisplayName and
// CTagByte::GetText do. The entry belongs to the catalogue and must not be deleted.
const CTagDescription* FindTagDescription(uint32_t id)
{
    const CTagCatalogue& catalogue = EnsureTagCatalogue();
    // Uses find, not the index operator, which would insert an empty entry for an unknown id and
    // cannot be called on a const map anyway.
    const auto it = catalogue.find(id);
    // The address points into the catalogue itself, not to a copy. It stays good after the return
    // because the catalogue is static and no entry is added or removed once it is built.
    return it == catalogue.end() ? nullptr : &it->second;
}

} // namespace Vantor::BitmapIOInternal
