#include "engine/documents/templates/TemplateSite.h"

#include "engine/foundation/Error.h"

#include <sys/stat.h>

#include <vector>

namespace Vantor {

namespace {

// The components of a relative name, "" and "." dropped; nothing when one is "..".
std::optional<std::vector<std::string_view>> CleanComponents(std::string_view relative)
{
    std::vector<std::string_view> parts;
    while (!relative.empty()) {
        const size_t slash = relative.find('/');
        const std::string_view part = relative.substr(0, slash);
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
    }
    return parts;
}

std::optional<std::string> Join(const std::string& folder, std::string_view relative)
{
    const auto parts = CleanComponents(relative);
    if (!parts || parts->empty() || relative.ends_with('/')) return std::nullopt;
    std::string path = folder;
    for (size_t i = 0; i < parts->size(); ++i) {
        if (i > 0) path += '/';
        path += (*parts)[i];
    }
    return path;
}

bool IsLink(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

std::string WithForwardSlashes(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

CTemplateSite::CTemplateSite(std::string pageFolder, std::string includeFolder)
    : m_pageFolder(WithForwardSlashes(pageFolder)), m_includeFolder(WithForwardSlashes(includeFolder))
{
}

std::optional<std::string> CTemplateSite::Place(std::string_view name) const
{
    const std::string path = WithForwardSlashes(name);
    std::string_view relative = path;
    if (!m_pageFolder.empty() && relative.starts_with(m_pageFolder)) relative.remove_prefix(m_pageFolder.size());
    else if (relative.starts_with('/')) return std::nullopt;
    return Join(m_pageFolder, relative);
}

std::optional<std::string> CTemplateSite::ResolveTarget(std::string_view name, CError& errors) const
{
    const std::optional<std::string> path = Place(name);
    if (!path) {
        errors.AddErrorFormatted(kMessageTemplateTargetOutside, WithForwardSlashes(name), m_pageFolder);
        return std::nullopt;
    }
    for (size_t slash = path->find('/', m_pageFolder.size()); slash != std::string::npos;
         slash = path->find('/', slash + 1)) {
        const std::string folder = path->substr(0, slash);
        if (IsLink(folder)) {
            errors.AddErrorFormatted(kMessageTemplateTargetThroughLink, *path, folder);
            return std::nullopt;
        }
    }
    return path;
}

std::optional<std::string> CTemplateSite::ResolveIncludeSource(std::string_view name, CError& errors) const
{
    const std::string relative = WithForwardSlashes(name);
    std::optional<std::string> path;
    if (!relative.starts_with('/')) path = Join(m_includeFolder, relative);
    if (!path) errors.AddErrorFormatted(kMessageTemplateIncludeOutside, relative, m_includeFolder);
    return path;
}

} // namespace Vantor
