// CQuickTimeVROptions: what a QuickTime VR movie made from a panorama looks like: quality and codec,
// the pan angle, the viewer window, the size of the cylindrical source image and the vertical
// limits, with their limits (Validate) and the source height derived from them
// (ComputeSourceHeight). Angles are degrees.
//
// A plain value block copied as a whole. The process keeps one defaults block: a new block starts
// from it (LoadDefaults), and every block that ends (a dialog's, the command line's, a save's)
// becomes it, so the next movie starts where the last one left off. The defaults are shared by all
// threads and locked while they are read or written.
#pragma once

#include <cstdint>

namespace Vantor {

// A lower and an upper vertical limit, degrees.
struct CTiltLimits {
    double lower = -80;
    double upper = 80;
};

// The fields of a block in their order, holding the built-in defaults.
struct CQuickTimeVRFields {
    int32_t quality = 4;           // 1 to 6
    int32_t codec = 0;             // 0 Sorenson Video, 1 Cinepak, 2 Photo JPEG
    double imageExtent = 0;        // horizontal extent of the picture; 0 none given, else 10 to 360
    double panAngle = 0;           // horizontal angle of the movie; 0 not set, else 10 to 360
    double startAngle = 0;         // the movie opens looking at panAngle - startAngle; 0 to panAngle
    int32_t viewWidth = 400;       // viewer window, at most 2048
    int32_t viewHeight = 300;      // viewer window, at most 2048
    int32_t sourceWidth = 1200;    // cylindrical source image over the pan angle, a multiple of 24
    int32_t sourceHeight = 300;    // cylindrical source image
    uint8_t openMovie = 0;         // open the movie once it is made
    int32_t verticalViewMode = 0;  // 0 half the span, 1 the smaller side, 2 the larger side
    CTiltLimits pictureTilt;       // limits of the picture
    CTiltLimits scaledTilt;        // the picture's limits scaled to the pan angle
    CTiltLimits movieTilt;         // the movie's symmetric limits (-f, f)
};

class CQuickTimeVROptions : public CQuickTimeVRFields {
public:
    // Starts from the process-wide defaults (LoadDefaults).
    CQuickTimeVROptions();
    CQuickTimeVROptions(const CQuickTimeVROptions&) = default;
    CQuickTimeVROptions& operator=(const CQuickTimeVROptions&) = default;
    // Becomes the process-wide defaults.
    ~CQuickTimeVROptions();

    static constexpr int32_t GetMinQuality() { return 1; }
    static constexpr int32_t GetMaxQuality() { return 6; }
    static constexpr double GetMinPanAngle() { return 10.0; }
    static constexpr double GetMaxPanAngle() { return 360.0; }
    static constexpr int32_t GetMaxViewWidth() { return 2048; }
    static constexpr int32_t GetMaxViewHeight() { return 2048; }

    // The process-wide defaults with no image extent when they hold a source width, else the
    // built-in defaults; the three tilt pairs at -80 and 80 either way.
    void LoadDefaults();
    // The nearest multiple of 24 (at least 24); recompute: then ComputeSourceHeight.
    void SetSourceWidth(int32_t width, bool recompute);
    // True when an image extent is given and lies within 1 degree of the pan angle.
    bool PanMatchesExtent() const;
    // Scales the picture limits to the pan angle, makes the movie's limits symmetric by the vertical
    // view mode (within -80 to 80) and derives the source height from them and the source width.
    void ComputeSourceHeight();
    // Brings every field within its limits (see the fields); a source width that is not a multiple
    // of 24 is rounded and the source height recomputed. For Sorenson Video the tile height (source
    // width / 24) and the source height are then moved off the sides its encoder mishandles (1 to 3
    // past a multiple of 64) to the nearest side it takes.
    void Validate();

    // The process-wide defaults as they stand.
    static CQuickTimeVRFields GetDefaults();
    // Puts the built-in defaults back into the process-wide defaults (for tests).
    static void RestoreBuiltInDefaults();
};

} // namespace Vantor
