// libFuzzer target: any bytes as an IPTC block. Parsing must stay within the bytes, and what it
// keeps must survive a build and a second parse unchanged.
#include "engine/bitmapio/IptcBlock.h"
#include "engine/bitmapio/TagMap.h"

#include <cstdlib>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTagMap parsed;
    ParseIptcRecords({data, size}, parsed);
    for (const auto& [id, values] : parsed)
        for (const CSmartPtr<CTag>& tag : values) {
            (void)CTagKey(id).GetText();
            (void)tag->GetText();
        }

    std::vector<uint8_t> block;
    if (!BuildIptcBlock(parsed, block, 4)) std::abort(); // parsed values are at most 0xFFFF bytes
    CTagMap again;
    if (!ParseIptcRecords(block, again)) std::abort();
    std::vector<uint8_t> rebuilt;
    BuildIptcBlock(again, rebuilt, 4);
    if (rebuilt != block) std::abort();
    return 0;
}
