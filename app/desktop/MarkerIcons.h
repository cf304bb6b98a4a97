// The icons of the image windows' markers, by marker number and state. Numbers 0 to 13 have an
// icon each (normal) and one of four colours when highlighted; numbers 1000 to 1026 (the marker
// number modulo 1000 for 1000 to 2999) an icon each with one highlighted icon; every other number
// shows the fallback icon. Icons are 32 x 32 PNGs of the language bundle (resource type 3), the
// marker's tip at the viewer's hot spot. Main thread only.
#pragma once

#include <QPixmap>

#include <cstdint>

inline constexpr int32_t kMarkerIconFallback = 165;

// The icon resource id of the marker number in that state.
int32_t GetMarkerIconId(int32_t markerNumber, bool highlighted);
// The icon, loaded once per number and state and kept for the life of the process; a null pixmap
// when the bundle lacks it.
QPixmap LoadMarkerIcon(int32_t markerNumber, bool highlighted);
