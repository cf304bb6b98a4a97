// The catalogue of known metadata tags: for each id its type code with flags, its element count
// limits and the message number of its display name.
//
// The process-wide catalogue is built on the first lookup, exactly once even when several threads
// look up at the same moment, and only read afterwards. A build that fails (out of memory) leaves
// no catalogue behind, and the next lookup builds again.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Vantor::BitmapIOInternal {

struct CTagDescription {
    int32_t type = 0;        // type code (low 4 bits) with kTagRepeatable, kTagShowAsText, kTagShowAsHex
    int32_t minCount = 1;
    int32_t maxCount = -1;   // -1: no limit
    std::string name;        // built-in name, shown when the message is missing
    int32_t messageId = 0;   // display name; 0 none
};

using CTagCatalogue = std::map<uint32_t, CTagDescription>;

// Adds or replaces the entry of an id. A minimum of 0 becomes 1, and then a maximum of 0 becomes
// -1 for text and bytes and 1 for the others; with another minimum a maximum of 0 becomes -1.
void AddTagDescription(CTagCatalogue& catalogue, uint32_t id, int32_t type, int32_t minCount, int32_t maxCount,
                       const char* name, int32_t messageId);

// The known TIFF, IPTC, EXIF and GPS tags.
void BuildTagCatalogue(CTagCatalogue& catalogue);

// The process-wide catalogue, built on first use.
const CTagCatalogue& EnsureTagCatalogue();

// The entry of an id in the process-wide catalogue, or null.
const CTagDescription* FindTagDescription(uint32_t id);

} // namespace Vantor::BitmapIOInternal
