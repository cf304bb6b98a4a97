/*
 * Holds at most one ICC profile and judges from its description whether it is sRGB. Both
 * convenience openers pass through Open, which closes the held profile first, so a failed open
 * leaves none. The sRGB test opens the image's bytes in a temporary object, reads the 'desc' text
 * and compares its start.
 */
#include "engine/bitmapio/ColorProfile.h"

#include "engine/bitmapio/IccTagText.h"

#include <array>
#include <cstring>

namespace Vantor {

namespace {
constexpr size_t kDescriptionBytes = 1000;
constexpr size_t kDescriptionChars = 1000;

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool BeginsWithSRGB(const std::string& text)
{
    static constexpr char kPrefix[] = "srgb";
    if (text.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (LowerAscii(text[i]) != kPrefix[i]) return false;
    return true;
}
} // namespace

bool CColorProfile::Open(int32_t kind, const void* data, size_t size)
{
    Close();
    if (!data) return false;
    if (kind == kColorProfileFile) {
        const char* path = static_cast<const char*>(data);
        // The size counts the terminating zero; strnlen stops at that zero or at size, so a path
        // without one is not read past its end.
        m_profile = Platform::CIccProfile::OpenFile(std::string(path, strnlen(path, size)));
    } else if (kind == kColorProfileMemory) {
        m_profile = Platform::CIccProfile::OpenMemory({static_cast<const uint8_t*>(data), size});
    }
    return IsOpen();
}

void CColorProfile::OpenFromFile(const std::string& path)
{
    // Needed although Open closes too: an empty path never reaches Open.
    Close();
    if (!path.empty()) Open(kColorProfileFile, path.c_str(), path.size() + 1);
}

void CColorProfile::OpenFromImage(IccProfileBytes tag)
{
    Close();
    if (tag) Open(kColorProfileMemory, tag->data(), tag->size());
}

bool CColorProfile::Close()
{
    return m_profile.Close();
}

std::string CColorProfile::GetDescription() const
{
    std::array<uint8_t, kDescriptionBytes> element;
    const size_t size = m_profile.ReadElement(Platform::MakeSignature("desc"), element);
    if (size == 0) return {};
    std::array<char, kDescriptionChars> text;
    // Only the bytes actually read are passed on; the rest of the array is uninitialised.
    const size_t length = FormatICCTagText(std::span(element.data(), size), text);
    return std::string(text.data(), length);
}

bool IsNonSRGBColorProfile(IccProfileBytes tag)
{
    if (!tag) return false;
    CColorProfile profile;
    profile.OpenFromImage(tag);
    return !BeginsWithSRGB(profile.GetDescription());
}

} // namespace Vantor
