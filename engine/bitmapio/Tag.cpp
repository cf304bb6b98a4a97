/*
 * Makes metadata values from raw bytes and turns them into display text. CTag::Create picks the
 * class from the type code and fills it through the virtual SetData, so bytes have to arrive in
 * machine order. Array values build their text by calling the AppendItem overload for their
 * element type on each item. Byte values and display names first look up the tag id in the
 * catalogue, whose first use builds it.
 */
#include "engine/bitmapio/Tag.h"

#include "engine/bitmapio/TagCatalogue.h"
#include "engine/foundation/Messages.h"

#include <cstdio>
#include <cstring>

namespace Vantor {

namespace {

// A byte as one character of UTF-8 text, read as Latin-1.
void AppendLatin1(std::string& out, uint8_t byte)
{
    if (byte < 0x80) {
        out += char(byte);
    } else {
        // Two bytes of UTF-8 cover 0x80 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
        // 0xA9.
        out += char(0xC0 | byte >> 6);
        out += char(0x80 | (byte & 0x3F));
    }
}

// A byte shows as two hexadecimal digits and its character: 65 becomes "41 (A)", while 10 becomes
// "0A (?)" because blanks and control codes up to 32 have no visible form.
void AppendItem(std::string& out, uint8_t item)
{
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", unsigned(item));
    out += hex;
    out += " (";
    if (item > 32) AppendLatin1(out, item);
    else out += '?';
    out += ')';
}

void AppendItem(std::string& out, uint16_t item) { out += std::to_string(item); }
void AppendItem(std::string& out, uint32_t item) { out += std::to_string(item); }
void AppendItem(std::string& out, int32_t item) { out += std::to_string(item); }

void AppendItem(std::string& out, const CUnsignedRational& item)
{
    out += std::to_string(item.numerator) + '/' + std::to_string(item.denominator);
}

void AppendItem(std::string& out, const CSignedRational& item)
{
    out += std::to_string(item.numerator) + '/' + std::to_string(item.denominator);
}

} // namespace

size_t GetTagElementSize(int32_t type)
{
    switch (type & kTagTypeMask) {
    case kTagTypeString:
    case kTagTypeByte:
        return 1;
    case kTagTypeUnsignedShort:
        return 2;
    case kTagTypeUnsignedLong:
    case kTagTypeSignedLong:
        return 4;
    case kTagTypeUnsignedRational:
    case kTagTypeSignedRational:
        return 8;
    default:
        return 0;
    }
}

std::string CTagKey::GetText() const
{
    std::string text;
    switch (GetGroup()) {
    case kTagGroupTiff: text = "TIFF"; break;
    case kTagGroupIptc: text = "IPTC"; break;
    case kTagGroupExif: text = "EXIF"; break;
    case kTagGroupGps: text = "EXIF-GPS"; break;
    default: text = std::to_string(GetGroup()); break;
    }
    text += ':';
    // An IPTC number packs record and dataset into one 16-bit value, so 0x0219 splits into 2 and
    // 25.
    if (GetGroup() == kTagGroupIptc)
        text += std::to_string(GetNumber() >> 8) + ':' + std::to_string(GetNumber() & 0xFF);
    else
        text += std::to_string(GetNumber());
    return text;
}

CSmartPtr<CTag> CTag::Create(int32_t type, uint32_t id, const void* data, size_t size)
{
    CSmartPtr<CTag> tag;
    switch (type & kTagTypeMask) {
    case kTagTypeString: tag = CSmartPtr<CTag>(MakeCounted<CTagString>(id)); break;
    case kTagTypeByte: tag = CSmartPtr<CTag>(MakeCounted<CTagByte>(id)); break;
    case kTagTypeUnsignedShort: tag = CSmartPtr<CTag>(MakeCounted<CTagUnsignedShort>(id)); break;
    case kTagTypeUnsignedLong: tag = CSmartPtr<CTag>(MakeCounted<CTagUnsignedLong>(id)); break;
    case kTagTypeUnsignedRational: tag = CSmartPtr<CTag>(MakeCounted<CTagUnsignedRational>(id)); break;
    case kTagTypeSignedLong: tag = CSmartPtr<CTag>(MakeCounted<CTagSignedLong>(id)); break;
    case kTagTypeSignedRational: tag = CSmartPtr<CTag>(MakeCounted<CTagSignedRational>(id)); break;
    default: return nullptr;
    }
    // Virtual, so each class sizes its own storage; the type's upper flag bits were masked off
    // above and are not kept in the value.
    tag->SetData(data, size);
    return tag;
}

std::string CTag::GetDisplayName() const
{
    const BitmapIOInternal::CTagDescription* entry = BitmapIOInternal::FindTagDescription(m_id);
    if (!entry) return {};
    std::string text;
    // A message id of 0 means there is none; then, or when loading fails, the catalogue's own name
    // is the fallback.
    if (entry->messageId != 0 && LoadMessage(text, entry->messageId)) return text;
    return entry->name;
}

void CTagString::SetData(const void* data, size_t size)
{
    if (!data) size = 0;
    m_text.assign(static_cast<const char*>(data), size);
}

std::string CTagString::GetText() const
{
    return std::string(m_text.c_str()); // up to the first zero
}

template <class T, int32_t Type>
void CTagArray<T, Type>::SetData(const void* data, size_t size)
{
    if (!data) size = 0;
    // Rounds up to whole elements and zeroes them all, so no old items survive: 5 bytes of 32-bit
    // items give (5 + 3) / 4 = 2 elements, the last 3 bytes zero.
    m_items.assign((size + sizeof(T) - 1) / sizeof(T), T{});
    if (size != 0) std::memcpy(m_items.data(), data, size);
}

template <class T, int32_t Type>
std::string CTagArray<T, Type>::GetText() const
{
    std::string text;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i != 0) text += ", ";
        AppendItem(text, m_items[i]);
    }
    return text;
}

std::string CTagByte::GetText() const
{
    const BitmapIOInternal::CTagDescription* entry = BitmapIOInternal::FindTagDescription(GetId());
    const std::span<const uint8_t> bytes = GetItems();
    // The text flag is tested first and so wins if an entry carries both flags.
    if (entry && (entry->type & kTagShowAsText))
        return std::string(bytes.begin(), bytes.end());
    if (entry && (entry->type & kTagShowAsHex)) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text;
        // Five characters per byte: two digits, a blank, the character, a blank. 0x4A adds "4A J
        // ".
        text.reserve(bytes.size() * 5);
        for (const uint8_t byte : bytes) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0xF];
            text += ' ';
            text += (byte <= 32 || byte >= 128) ? '?' : char(byte);
            text += ' ';
        }
        return text;
    }
    // The qualified call runs the base version; a plain GetText() would call this override again
    // without end.
    return CTagArray::GetText();
}

// The template bodies are in this file and the header declares these instantiations extern, so an
// array of another element type needs a line here and an AppendItem overload.
template class CTagArray<uint8_t, kTagTypeByte>;
template class CTagArray<uint16_t, kTagTypeUnsignedShort>;
template class CTagArray<uint32_t, kTagTypeUnsignedLong>;
template class CTagArray<CUnsignedRational, kTagTypeUnsignedRational>;
template class CTagArray<int32_t, kTagTypeSignedLong>;
template class CTagArray<CSignedRational, kTagTypeSignedRational>;

} // namespace Vantor
