/*
 * Builds each field as big-endian bytes and sends it to the stdio file through WriteBytes, which
 * first checks whether the shared error report has grown. Lengths known late go through WriteAt,
 * which seeks back, overwrites the reserved field and returns to the former position. The psb flag
 * picks the width of a length both when it is reserved and when it is filled in, so it must not
 * change in between.
 */
#include "engine/bitmapio/psd/PsdStream.h"

#include "engine/foundation/Error.h"

#include <array>
#include <cerrno>

namespace Vantor::BitmapIOInternal {

namespace {

template <size_t N>
std::array<uint8_t, N> BigEndian(uint64_t value)
{
    std::array<uint8_t, N> bytes;
    // The lowest byte goes last: 0xABCD with N = 2 stores CD at index 1, then AB at index 0.
    for (size_t i = 0; i < N; ++i) bytes[N - 1 - i] = uint8_t(value >> (8 * i));
    return bytes;
}

} // namespace

CPsdStream::CPsdStream(std::FILE* file, CError& errors)
    : m_file(file), m_errors(errors), m_errorCount(errors.GetErrorCount())
{
}

bool CPsdStream::Failed() const
{
    // Errors already in the report at construction do not count, but one added later by other code
    // sharing the report stops this stream too.
    return m_errors.GetErrorCount() > m_errorCount;
}

void CPsdStream::AddSystemFailure(int code)
{
    // A call can fail and leave errno at 0; EIO then supplies a reason.
    m_errors.AddErrorFormatted(kMessagePsdWriteFailed, GetSystemErrorText(code ? code : EIO));
}

bool CPsdStream::WriteBytes(const void* data, size_t size)
{
    if (Failed()) return false;
    if (size == 0) return true;
    errno = 0;
    if (std::fwrite(data, 1, size, m_file) != size) {
        AddSystemFailure(errno);
        return false;
    }
    return true;
}

bool CPsdStream::WriteUInt16(uint16_t value)
{
    return WriteBytes(BigEndian<2>(value));
}

bool CPsdStream::WriteUInt32(uint32_t value)
{
    return WriteBytes(BigEndian<4>(value));
}

bool CPsdStream::WriteLength64(uint64_t value)
{
    return WriteBytes(BigEndian<8>(value));
}

bool CPsdStream::CheckFits32(uint64_t value)
{
    if (Failed()) return false;
    if (value <= 0xFFFFFFFFu) return true;
    m_errors.AddError(kMessagePsdTooLarge);
    return false;
}

bool CPsdStream::WriteLength(uint64_t value)
{
    if (psb) return WriteLength64(value);
    return CheckFits32(value) && WriteUInt32(uint32_t(value));
}

bool CPsdStream::WriteZeros(size_t count)
{
    static constexpr uint8_t zeros[64] = {};
    while (count > 0) {
        const size_t part = count < sizeof zeros ? count : sizeof zeros;
        if (!WriteBytes(zeros, part)) return false;
        count -= part;
    }
    return true;
}

bool CPsdStream::WritePascalString(std::string_view bytes, size_t padding)
{
    const size_t length = bytes.size() < 255 ? bytes.size() : 255;
    if (!WriteByte(uint8_t(length)) || !WriteBytes(bytes.data(), length)) return false;
    const size_t written = 1 + length;
    const size_t unit = padding ? padding : 1;
    // "ab" with padding 4 takes 3 bytes, so one zero follows; the outer remainder turns a whole
    // unit of padding into none.
    return WriteZeros((unit - written % unit) % unit);
}

int64_t CPsdStream::Tell()
{
    if (Failed()) return -1;
    errno = 0;
    const off_t position = ftello(m_file);
    if (position < 0) {
        AddSystemFailure(errno);
        return -1;
    }
    return position;
}

bool CPsdStream::WriteAt(int64_t position, std::span<const uint8_t> bytes)
{
    const int64_t end = Tell();
    if (end < 0 || position < 0) return false;
    errno = 0;
    if (fseeko(m_file, off_t(position), SEEK_SET) != 0) {
        AddSystemFailure(errno);
        return false;
    }
    if (!WriteBytes(bytes)) return false;
    errno = 0;
    if (fseeko(m_file, off_t(end), SEEK_SET) != 0) {
        AddSystemFailure(errno);
        return false;
    }
    return true;
}

bool CPsdStream::BackFillLength(int64_t position, uint64_t value)
{
    if (psb) return WriteAt(position, BigEndian<8>(value));
    return BackFillUInt32(position, value);
}

bool CPsdStream::BackFillUInt32(int64_t position, uint64_t value)
{
    // The range check comes first, so a refused value leaves the placeholder untouched.
    return CheckFits32(value) && WriteAt(position, BigEndian<4>(value));
}

} // namespace Vantor::BitmapIOInternal
