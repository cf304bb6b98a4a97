// The id of a resource in a language bundle: a number (251) or a name ("HTML_PTVIEWER.HTM"); the
// same for resource types (23, "TEXT"). Names are case-insensitive and kept in upper case; "#251"
// is the number 251. A name may hold only letters, digits and "_.-" and may not begin with a dot,
// so an id is always one plain component of a path; any other name gives an invalid id, which no
// lookup finds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantor {

// Resource types by number.
constexpr int32_t kResourceTypeBitmap = 2;
constexpr int32_t kResourceTypeIcon = 3;
constexpr int32_t kResourceTypeHtml = 23;

class CResourceId {
public:
    CResourceId(int32_t number);
    CResourceId(const char* name) : CResourceId(std::string_view(name ? name : "")) {}
    CResourceId(std::string_view name);

    bool IsValid() const { return !m_key.empty(); }
    // "251" or the upper-case name; "" when invalid. Also the file or folder name in a bundle.
    const std::string& Key() const { return m_key; }

private:
    std::string m_key;
};

} // namespace Vantor
