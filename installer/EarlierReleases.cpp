#include "installer/EarlierReleases.h"

#include <array>

#ifndef QUILVANT_PACKAGE_FILE
#error "QUILVANT_PACKAGE_FILE is defined by cmake/QuilvantPackage.cmake"
#endif

namespace Installer {

namespace {

constexpr std::array<std::string_view, 3> kEarlierReleases{
    "quilvant-trial",
    "quilvant2",
    "quilvant2-trial",
};

} // namespace

std::span<const std::string_view> GetEarlierReleases()
{
    return kEarlierReleases;
}

std::string_view GetPackageFileName()
{
    return QUILVANT_PACKAGE_FILE;
}

} // namespace Installer
