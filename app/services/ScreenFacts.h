// The screen as the system information report shows it. Read once on the user-interface thread
// (ReadScreenFacts) and handed to the report; a process without a screen reports "0 x 0".
#pragma once

#include <cstdint>

struct SScreenFacts {
    int width = 0, height = 0;          // the primary screen
    bool modeKnown = false;             // the fields below were read
    int bitsPerPixel = 0;
    int refreshHz = 0;
    uint32_t displayFlags = 0;
    int virtualLeft = 0, virtualTop = 0; // the virtual desktop's top-left corner
};

// User-interface thread only; zeros without a GUI application or a screen.
SScreenFacts ReadScreenFacts();

// Bits per pixel of the primary screen; 0 when it cannot be read. User-interface thread only.
uint32_t GetDisplayBitsPerPixel();
