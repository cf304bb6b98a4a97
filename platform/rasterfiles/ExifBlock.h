// The EXIF block of a JPEG file (the data of its APP1 segment after "Exif\0\0": a little TIFF
// file holding the main directory, the EXIF directory and the GPS directory) as a list of
// entries, and back.
//
// Parsing bounds every offset and count by the block: entries whose values lie outside it, of an
// unknown type, or in a directory met a second time are dropped; the thumbnail directory is not
// read. All the values kept from outside their entries together take at most the block's size.
// Values are kept with their elements in machine order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Platform {

enum class EExifDirectory : uint8_t { Main, Exif, Gps };

// TIFF field types.
inline constexpr uint16_t kExifByte = 1, kExifAscii = 2, kExifShort = 3, kExifLong = 4, kExifRational = 5,
                          kExifSignedByte = 6, kExifUndefined = 7, kExifSignedShort = 8, kExifSignedLong = 9,
                          kExifSignedRational = 10, kExifFloat = 11, kExifDouble = 12;

struct SExifEntry {
    EExifDirectory directory = EExifDirectory::Main;
    uint16_t tag = 0;
    uint16_t type = kExifUndefined;
    uint32_t count = 0;
    std::vector<uint8_t> value; // count elements of the type, machine order
};

// Bytes of one element of a type; 0 for unknown types.
uint32_t GetExifTypeSize(uint16_t type);

// The identifier that opens the APP1 data of an EXIF block.
inline constexpr uint8_t kExifIdentifier[6] = {'E', 'x', 'i', 'f', 0, 0};

// Parses APP1 data that begins with the identifier. False when it is no EXIF block or its header
// is broken; entries that could be read are kept either way.
bool ParseExifBlock(std::span<const uint8_t> data, std::vector<SExifEntry>& entries);

// APP1 data (identifier, little-endian TIFF structure) holding the entries, each directory in tag
// order. Entries whose value size does not match their count are left out.
std::vector<uint8_t> BuildExifBlock(std::span<const SExifEntry> entries);

} // namespace Platform
