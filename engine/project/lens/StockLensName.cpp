/*
 * Turns a lens name into a file name and recognises file names made that way. Plain names of up to
 * 200 bytes pass through; for the rest the characters are replaced one by one, the text is cut and
 * a hash of the uncut name is appended, so names that become alike after replacing or cutting
 * still differ, barring a hash collision.
 */
#include "engine/project/lens/StockLensName.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Vantor {

namespace {

constexpr size_t kHashLength = 9; // '~' and eight hexadecimal digits

bool IsControl(char c)
{
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as below 0x20
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

uint32_t HashName(std::string_view name)
{
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

bool IsPlainStockLensName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || IsControl(c); });
}

std::string GetStockLensFileName(std::string_view name)
{
    if (name.empty()) return {};
    if (IsPlainStockLensName(name) && name.size() <= kLongestPlainStockLensName) return std::string(name);
    std::string made;
    for (const char c : name) {
        // A dot is judged against the text made so far, so "../x" becomes "_._x" and "a..b"
        // becomes "a._b".
        const bool unsafe = c == '/' || c == '\\' || IsControl(c) || (c == '.' && (made.empty() || made.back() == '.'));
        made += unsafe ? '_' : c;
    }
    // Cut on a character boundary of UTF-8 text, and never after a dot.
    size_t length = std::min(made.size(), kLongestPlainStockLensName - kHashLength);
    while (length > 0 && (static_cast<unsigned char>(made[length]) & 0xc0) == 0x80) --length;
    // At most 191 bytes remain, which with the nine of the hash keeps the whole within 200.
    made.resize(length);
    if (!made.empty() && made.back() == '.') made.back() = '_';
    char hash[kHashLength + 1];
    std::snprintf(hash, sizeof hash, "~%08x", HashName(name));
    return made + hash;
}

bool IsMadeStockLensFileName(std::string_view fileName)
{
    if (fileName.size() < kHashLength) return false;
    const std::string_view hash = fileName.substr(fileName.size() - kHashLength);
    return hash.front() == '~' && std::all_of(hash.begin() + 1, hash.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool CheckStockLensName(std::string_view name, CError& report)
{
    if (!name.empty()) return true;
    report.AddErrorFormatted(kMessageInvalidLensName, std::string());
    return false;
}

} // namespace Vantor
