// Metadata between a TIFF file and a tag map: eleven main-directory tags, the EXIF and GPS
// sub-directories the main directory points to, and the IPTC block of tag 33723.
//
// Reading keeps whatever it could read: a sub-directory that cannot be read (a bad offset) leaves
// the main tags, the other sub-directory and the IPTC block in place; a sub-directory or a field
// that claims more than the file holds is left out with a warning, and costs no more than the file.
//
// Writing runs while a file is written, after the image fields and before the first strip: main
// tags, then (with all metadata) the pointer tags with a placeholder, the IPTC block, a checkpoint
// of the main directory, the sub-directories appended and the pointers set to their offsets. The
// close writes the final directory.
#pragma once

#include "engine/bitmapio/tiff/TiffFieldTables.h"
#include "engine/bitmapio/tiff/TiffFile.h"

#include <bitset>
#include <cstdint>
#include <vector>

namespace Vantor {
class CBitmapFileSaveArguments;
class CError;
class CTag;
class CTagMap;
} // namespace Vantor

namespace Vantor {

// A sub-directory claims more than the file holds: "%1" the file, "%2" the directory (EXIF, GPS).
inline constexpr int32_t kMessageTiffDirectoryBeyondFile = 10809;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

inline constexpr uint32_t kTiffTagIptc = 33723;
// The main-directory tags carried, in the order they are read and written.
inline constexpr uint32_t kTiffMainMetadataTags[] = {269, 270, 271, 272, 305, 306, 315, 316, 33432, 700, 34675};

// The tag map's type code of a TIFF type: 2 bytes, 1 text, 3, 4, 5, 7; 0x102 for other types.
int32_t GetTagTypeOfTiffType(uint32_t tiffType);

// Fills the map from the open file; a sub-directory read only in part, or not at all, adds a
// warning.
void ReadTiffMetadata(CTiffFile& file, CTagMap& map, CError& errors);
// Writes the arguments' metadata into the file being written; true without a map. False when
// libtiff refused a field or a sub-directory could not be written (the save reports it); an IPTC
// value too long for a dataset only adds a warning.
bool WriteTiffMetadata(CTiffFile& file, const CBitmapFileSaveArguments& arguments, CError& errors);

void ReadTiffTag(CTiffFile& file, uint32_t tag, CTagMap& map);
// Skips a tag the map lacks or the all-metadata value drops; false when libtiff refused it.
bool WriteTiffTag(CTiffFile& file, uint32_t tag, const CTagMap& map, int32_t allMetadata);
// Whole also when the file has no such directory.
ESubDirectoryRead ReadTiffSubDirectory(CTiffFile& file, uint32_t pointerTag, CTagMap& map);
// The sub-directory's offset, 0 when nothing was written.
uint64_t WriteTiffSubDirectory(CTiffFile& file, uint32_t pointerTag, const CTagMap& groupMap);
void ReadTiffIptc(CTiffFile& file, CTagMap& map);
// False when libtiff refused the block; a value too long for a dataset leaves the block out with
// a warning.
bool WriteTiffIptc(CTiffFile& file, const CTagMap& map, CError& errors);
bool SetTiffLongTag(CTiffFile& file, uint32_t tag, uint64_t value);

// The value brought to the entry's type and count: the bytes to write and the element count.
// False when it cannot be (another kind of value, an integer out of range, too few elements).
bool ConvertTagForField(const CTag& tag, const CTiffFieldInfo& entry, std::vector<uint8_t>& bytes,
                        uint32_t& count);

// Stores the sub-directory's fields into a tag map.
class CPrivateDataSubDirectoryReader final : public ITiffFieldFunctor, public CPrivateDataSubDirectoryInfo {
public:
    CPrivateDataSubDirectoryReader(uint32_t pointerTag, CTagMap& map)
        : CPrivateDataSubDirectoryInfo(pointerTag), m_map(map)
    {
    }
    int Call(int tag, CTiffFieldArguments& arguments) override;

private:
    CTagMap& m_map;
};

// Hands the values of a group's tag map to the sub-directory writer.
class CPrivateDataSubDirectoryWriter final : public ITiffFieldFunctor, public CPrivateDataSubDirectoryInfo {
public:
    CPrivateDataSubDirectoryWriter(uint32_t pointerTag, const CTagMap& map)
        : CPrivateDataSubDirectoryInfo(pointerTag), m_map(map)
    {
    }
    // The field bits of the map's tags the table knows, each through the first entry its value
    // can be written as.
    std::bitset<128> CollectFields() const;
    int Call(int tag, CTiffFieldArguments& arguments) override;

private:
    const CTagMap& m_map;
    std::vector<uint8_t> m_bytes;
};

} // namespace Vantor::BitmapIOInternal
