/*
 * Splits a path by keeping offsets into the full string, and finds the running program through
 * /proc.
 */
#include "engine/foundation/files/PathName.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace Vantor {

void CPathName::Set(std::string_view path)
{
    m_fullPath.assign(path);
    const size_t separator = m_fullPath.find_last_of("/\\");
    m_fileName = separator == std::string::npos ? 0 : separator + 1;
    m_folder = m_fullPath.substr(0, m_fileName);
    const size_t dot = m_fullPath.rfind('.');
    // In "a.b/c" the dot is at 1 but the name starts at 4, so there is no extension.
    if (dot != std::string::npos && dot >= m_fileName) {
        m_extension = dot;
        m_baseName = m_fullPath.substr(m_fileName, dot - m_fileName);
    } else {
        m_extension = m_fullPath.size();
        m_baseName = m_fullPath.substr(m_fileName);
    }
}

std::string GetExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts a long path without an error, so a completely filled buffer counts as too
        // small.
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace Vantor
