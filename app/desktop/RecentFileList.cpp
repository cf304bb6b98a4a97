#include "app/desktop/RecentFileList.h"

#include "engine/foundation/Configuration.h"

#include <algorithm>
#include <string>

namespace {

std::string EntryName(size_t index)
{
    return "File" + std::to_string(index + 1);
}

} // namespace

void CRecentFileList::Load()
{
    Vantor::IConfiguration& profile = Vantor::GetConfiguration();
    m_files.clear();
    for (size_t i = 0; i < m_size; ++i) {
        std::string path = profile.ReadString(Vantor::kConfigCurrentUser, kRecentFileSection, EntryName(i).c_str(), "");
        if (!path.empty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end())
            m_files.push_back(std::move(path));
    }
}

void CRecentFileList::Save() const
{
    Vantor::IConfiguration& profile = Vantor::GetConfiguration();
    for (size_t i = 0; i < m_size; ++i) {
        const std::string name = EntryName(i);
        if (i < m_files.size())
            profile.WriteString(Vantor::kConfigCurrentUser, kRecentFileSection, name.c_str(), m_files[i].c_str());
        else
            profile.DeleteValue(Vantor::kConfigCurrentUser, kRecentFileSection, name.c_str());
    }
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty()) return;
    std::erase(m_files, path);
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > m_size) m_files.resize(m_size);
    Save();
}

void CRecentFileList::Remove(size_t index)
{
    if (index >= m_files.size()) return;
    m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(index));
    Save();
}
