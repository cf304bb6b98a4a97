// The comments of the common-formats library: numbered metadata slots of a file, each the raw bytes
// of one tag id (values of a repeatable IPTC dataset joined by bytes of value 1), and the two-way
// table between comment indices and tag ids. In JPEG files the comments live in the EXIF segment
// (main, EXIF and GPS directories) and the IPTC resource of the APP13 segment.
//
// The table is built once, on first use, and only read afterwards.
#pragma once

#include "platform/rasterfiles/RasterFile.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace Vantor {
class CError;

// The metadata does not fit into the segments of a JPEG file.
inline constexpr int32_t kMessageJpegMetadataTooLarge = 10795;
} // namespace Vantor

namespace Vantor::BitmapIOInternal {

inline constexpr int32_t kLeadToolsCommentCount = 245;
inline constexpr int32_t kLeadToolsFirstIptcComment = 181;
inline constexpr int32_t kLeadToolsLastIptcComment = 226;
inline constexpr uint8_t kLeadToolsValueSeparator = 1;

using CLeadToolsComments = std::map<int32_t, std::vector<uint8_t>>;

struct SLeadToolsCommentTable {
    std::map<int32_t, uint32_t> tagOfIndex;
    std::map<uint32_t, int32_t> indexOfTag;
};

// Builds the table (indices 0-9, 21-67, 158-174, 181-244).
void BuildLeadToolsCommentTable(SLeadToolsCommentTable& table);
// The tag id of an index, or 0x40000 + index for an index not in the table.
uint32_t FindLeadToolsCommentTag(int32_t index);
// The index of a tag id, or -1.
int32_t FindLeadToolsComment(uint32_t id);

// The comments held by a JPEG file's application segments.
CLeadToolsComments ReadJpegComments(std::span<const Platform::SJpegSegment> segments);

// The EXIF (APP1) and IPTC (APP13) segments that carry the comments. False, with 10795 in the
// report, when a segment would be longer than a JPEG segment can be.
bool MakeJpegCommentSegments(const CLeadToolsComments& comments, std::vector<Platform::SJpegSegment>& segments,
                             CError& errors);

} // namespace Vantor::BitmapIOInternal
