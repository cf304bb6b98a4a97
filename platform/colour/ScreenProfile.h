// The screen's colour profile as the X server publishes it: the bytes of the root window's
// _ICC_PROFILE property, which colour managers (colord's session helpers and others) set for the
// primary screen. The X library is loaded from the system when first needed, so the program runs
// without it; no display, no library or no property all mean "no profile".
#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// True with the profile's bytes when the screen has one; false and an empty vector otherwise.
bool ReadScreenColorProfile(std::vector<uint8_t>& profile);

} // namespace Platform
