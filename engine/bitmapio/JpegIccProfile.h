// ICC profiles in JPEG files: the profile (tag 34675) as APP2 segments named "ICC_PROFILE", each
// with its sequence number from 1 and the segment count, at most 65519 profile bytes a segment.
//
// Inserting writes a new file with the segments just before the start of scan (after every other
// segment) and renames it over the old one, so a failure leaves the old file whole and fails the
// save. Reading collects the segments in order; incomplete, disordered or mixed profiles give
// none (a later segment 1 starts over). Every read is bounded by the file.
#pragma once

#include "engine/bitmapio/Tag.h"

#include <cstdint>
#include <string>

namespace Vantor {

class CError;

// The ICC profile is too large to be stored in a JPEG file.
inline constexpr int32_t kMessageIccProfileTooLarge = 10796;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

inline constexpr size_t kIccBytesPerSegment = 65519;
inline constexpr size_t kIccMaxSegments = 255;

// Reads two bytes at the position (moving it on): the second when the first is 0xFF and the
// second lies from 192 to 254, else 255.
int32_t ReadJpegMarker(int fd, uint64_t& position);
// The offset of the start-of-scan marker; 0 when there is none.
uint64_t FindJpegStartOfScan(int fd);

// Inserts the profile's bytes. True also for a file without start of scan (left unchanged).
// Failures: the system's message, 10796 for a profile of more than 255 segments.
bool InsertJpegIccProfile(const std::string& fileName, CError& errors, const CTag& profile);

// A new profile tag (bytes, id 34675), or null; an open failure adds the system's message.
CSmartPtr<CTag> ReadJpegIccProfile(const std::string& fileName, CError& errors);

} // namespace Vantor::BitmapIOInternal
