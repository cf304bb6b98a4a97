// One settings scope kept in one file ("settings.conf" in the scope's folder).
//
// Reads take the file as it is now (a missing file is an empty scope). Every change runs under an
// exclusive lock on "settings.conf.lock" beside it: the file is read again, changed, written to a
// temporary file (mode 0600: the user's scope may hold protected values) and renamed over the old
// one, so readers see the old or the new content, never a part, and concurrent writers (threads
// or processes) never lose each other's changes. A file that cannot be parsed is never replaced.
// A read-only scope refuses every change without touching its folder.
//
//   user scope:    $QUILVANT_CONFIG_HOME (default $XDG_CONFIG_HOME/Kelvane/Quilvant)
//   machine scope: $QUILVANT_MACHINE_CONFIG (default /etc/xdg/Kelvane/Quilvant), read-only
#pragma once

#include "platform/registry/RegistryData.h"

#include <filesystem>
#include <functional>

namespace Platform {

class CRegistryStore {
public:
    CRegistryStore(std::filesystem::path folder, bool writable);

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path File() const { return m_folder / "settings.conf"; }
    bool IsWritable() const { return m_writable; }

    // The scope's content; false when the file exists but cannot be read or parsed.
    bool Read(CRegistryData& data) const;

    // Applies the change to the current content and stores the result. The change answers false to
    // leave the file as it is. False when the scope is read-only, the file cannot be parsed, the
    // change declined or the write failed; the old file is then unchanged.
    bool Update(const std::function<bool(CRegistryData&)>& change);

private:
    std::filesystem::path m_folder;
    bool m_writable;
};

std::filesystem::path UserRegistryFolder();
std::filesystem::path MachineRegistryFolder();

} // namespace Platform
