#include "plugins/qtvr/BmpSource.h"

#include "plugins/qtvr/WriterResult.h"

#include <cstring>
#include <vector>

namespace Qtvr {

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint32_t kMaxSide = 1u << 20; // far beyond any panorama, small enough for 64-bit sizes

} // namespace

int CBmpSource::Open(const std::filesystem::path& path)
{
    if (const int error = m_file.OpenRead(path)) return ResultFromErrno(error);
    uint8_t header[54];
    if (const int error = m_file.ReadAt(0, header)) return error == ENODATA ? kBadParameter : ResultFromErrno(error);
    const uint32_t infoSize = Le32(header + 14);
    const int32_t width = int32_t(Le32(header + 18));
    const int32_t height = int32_t(Le32(header + 22));
    const uint16_t planes = Le16(header + 26);
    const uint16_t bits = Le16(header + 28);
    const uint32_t compression = Le32(header + 30);
    if (header[0] != 'B' || header[1] != 'M' || infoSize < 40 || infoSize > 124 || planes != 1 || bits != 24 ||
        compression != 0 || width <= 0 || height == 0 || height == INT32_MIN)
        return kBadParameter;
    m_width = uint32_t(width);
    m_height = uint32_t(height < 0 ? -int64_t(height) : height);
    if (m_width > kMaxSide || m_height > kMaxSide) return kBadParameter;
    m_bottomUp = height > 0;
    m_pixels = Le32(header + 10);
    m_stride = (uint64_t(m_width) * 3 + 3) & ~uint64_t(3);
    uint64_t size = 0;
    if (const int error = m_file.Size(size)) return ResultFromErrno(error);
    if (m_pixels < 14 + uint64_t(infoSize) || m_pixels + m_stride * m_height > size) return kBadParameter;
    return kNoError;
}

int CBmpSource::ReadRows(uint32_t first, uint32_t count, std::span<uint8_t> rgb) const
{
    const size_t rowBytes = size_t(m_width) * 3;
    if (uint64_t(first) + count > m_height || rgb.size() < rowBytes * count) return kBadParameter;
    if (count == 0) return kNoError;
    // The band's stored rows lie together in the file, in reverse order when bottom-up.
    const uint64_t firstStored = m_bottomUp ? m_height - first - count : first;
    std::vector<uint8_t> stored(size_t(m_stride) * count);
    if (const int error = m_file.ReadAt(m_pixels + firstStored * m_stride, stored))
        return error == ENODATA ? kBadParameter : ResultFromErrno(error);
    for (uint32_t r = 0; r < count; ++r) {
        const uint8_t* in = stored.data() + size_t(m_stride) * (m_bottomUp ? count - 1 - r : r);
        uint8_t* out = rgb.data() + rowBytes * r;
        for (size_t x = 0; x < rowBytes; x += 3) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
        }
    }
    return kNoError;
}

} // namespace Qtvr
