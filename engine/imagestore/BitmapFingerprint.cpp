// The fingerprint of a level: its size, its kind and the XOR of its pixel bytes, for execution
// reports that show whether two runs made the same image.
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <cstdio>
#include <cstring>

namespace Vantor {

void XorIntoChecksum(uint8_t (&accumulator)[8], const uint8_t* data, size_t size)
{
    uint64_t wide;
    std::memcpy(&wide, accumulator, 8);
    size_t k = 0;
    for (; k + 8 <= size; k += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, data + k, 8);
        wide ^= chunk;
    }
    std::memcpy(accumulator, &wide, 8);
    for (; k < size; ++k) accumulator[k % 8] ^= data[k];
}

std::string CMultiResolutionBitmapView::GetFingerprint()
{
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d,%d,", int(m_level.width), int(m_level.height), int(m_kind));
    std::string fingerprint = text;
    if (!AreBitmapChecksumsEnabled()) return fingerprint + "DISABLED";

    uint8_t accumulator[8] = {};
    const int32_t direction = m_bitmap->GetNextTraversalDirection();
    for (CTileTraversalOrder order = m_bitmap->GetTraversalOrder(m_levelNumber, direction); !order.IsAtEnd();
         order.Next()) {
        CIntPoint topLeft, bottomRight;
        m_level.GetTileBoundsOf(order.GetTile(), topLeft, bottomRight);
        const CTileNode* node = LockTileAt(topLeft, true);
        if (!node) continue;
        const size_t rowBytes = size_t(node->width) * size_t(m_bytesPerPixel);
        // Byte k of a row goes to accumulator byte k mod 8, counted from the row's first pixel.
        const size_t phase = size_t(node->left) * size_t(m_bytesPerPixel) % 8;
        uint8_t part[8] = {};
        for (int32_t y = node->top; y < node->bottom; ++y)
            XorIntoChecksum(phase ? part : accumulator, node->GetPixelAddressUnchecked(CIntPoint(node->left, y)),
                            rowBytes);
        if (phase)
            for (size_t k = 0; k < 8; ++k) accumulator[(k + phase) % 8] ^= part[k];
    }
    m_bitmap->SetLastDirection(direction);
    for (uint8_t byte : accumulator) {
        std::snprintf(text, sizeof text, "%02X", unsigned(byte));
        fingerprint += text;
    }
    return fingerprint;
}

} // namespace Vantor
