// What the launcher works on: the Debian packages of earlier releases of the product, in the
// order they are looked for and removed, and the file name of the package it installs.
#pragma once

#include <span>
#include <string_view>

namespace Installer {

std::span<const std::string_view> GetEarlierReleases();

// "quilvant_<version>_<architecture>.deb", fixed when the program is built.
std::string_view GetPackageFileName();

} // namespace Installer
