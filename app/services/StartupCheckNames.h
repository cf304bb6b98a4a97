// The opt-out names (section "OptOut", OptOutMessageBox.h) of the warnings the program's start-up
// shows, which the preferences can switch on again. Header-only and free of the toolkit: the
// start-up, which has no toolkit, includes it as well.
#pragma once

inline constexpr char kDisplayCheckName[] = "CheckDisplayAtStartup";
inline constexpr char kHardwareCheckName[] = "CheckHardwareAtStartup";
