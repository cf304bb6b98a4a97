// CSerialNumber: a 32-bit value that names one image for the life of the process and stays with it
// when the image is renumbered. Fresh values come from one process-wide counter starting at 1;
// 0 stands for no image and 0x80000000 is the serial of a project's preview image.
#pragma once

#include <compare>
#include <cstdint>

namespace Vantor {

class CSerialNumber {
public:
    constexpr CSerialNumber() = default; // the no-image serial
    constexpr explicit CSerialNumber(uint32_t value) : m_value(value) {}

    // The next value of the process-wide counter (safe from any thread).
    static CSerialNumber Next();

    constexpr uint32_t GetValue() const { return m_value; }
    constexpr auto operator<=>(const CSerialNumber&) const = default;

private:
    uint32_t m_value = 0;
};

inline constexpr CSerialNumber kNoImageSerial{0};
inline constexpr CSerialNumber kPreviewImageSerial{0x80000000u};

} // namespace Vantor
