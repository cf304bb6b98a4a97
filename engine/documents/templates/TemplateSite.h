// CTemplateSite: where one template run may read and write. Templates are files anyone can drop
// into the templates folder, so every file a template names is kept inside the folder of the page
// the user chose (and the folders within it), and included files come only from the templates'
// Include folder.
//
// A name given by a template reads '\' as '/'. A name that begins with the page folder is taken
// from there; any other absolute name is refused; a relative one is relative to the page folder
// (not to the working folder). A ".." anywhere is refused, and so is a folder on the way that is a
// symbolic link; the file itself may be a link, which the writers replace rather than write
// through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Vantor {

class CError;

// The name written is outside the page's folder: "%1" the name, "%2" the folder.
inline constexpr int32_t kMessageTemplateTargetOutside = 10972;
// An include source outside the Include folder: "%1" the name, "%2" the folder.
inline constexpr int32_t kMessageTemplateIncludeOutside = 10973;
// A folder on the way to "%1" is the symbolic link "%2".
inline constexpr int32_t kMessageTemplateTargetThroughLink = 10976;

class CTemplateSite {
public:
    // Both folders end with a separator or are empty (the working folder).
    CTemplateSite(std::string pageFolder, std::string includeFolder);

    const std::string& GetPageFolder() const { return m_pageFolder; }

    // The file a template's name stands for inside the page folder, without looking at the disk;
    // nothing when the name leaves the folder.
    std::optional<std::string> Place(std::string_view name) const;
    // Place, then no folder on the way may be a link; nothing, with the message, when refused.
    std::optional<std::string> ResolveTarget(std::string_view name, CError& errors) const;
    // The file of the Include folder an include directive names; nothing, with the message, when
    // the name is absolute or holds "..".
    std::optional<std::string> ResolveIncludeSource(std::string_view name, CError& errors) const;

private:
    std::string m_pageFolder;
    std::string m_includeFolder;
};

// The name with '\' turned into '/'.
std::string WithForwardSlashes(std::string_view name);

} // namespace Vantor
