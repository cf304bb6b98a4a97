// CPositionSearchParameters: what one correlation search (CFindPosition::Find) is asked to do.
//
// Offsets are in pixels of the searched view: the search moves the cloud's rotation centre over
// x from centre.x − extentXMinus to centre.x + extentXPlus and y from centre.y − extentYMinus to
// centre.y + extentYPlus (a negative extent moves that end past the centre), and turns the cloud
// by angles from startAngle − rotationRange to startAngle + rotationRange (degrees). The views of
// tiled bitmaps count rows from the bottom, so in a composite whose rows grow with latitude a
// neighbour above its reference lies toward larger y: its search reaches up with extentYPlus.
// Everything starts at 0; the caller always sets the start angle.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

namespace Vantor {

struct CPositionSearchParameters {
    CDoublePoint centre;         // expected position of the rotation centre in the searched view
    CDoublePoint rotationCentre; // point of the sampled image about which candidates turn
    double startAngle = 0;       // degrees
    double extentXMinus = 0;
    double extentXPlus = 0;
    double extentYPlus = 0;
    double extentYMinus = 0;
    double rotationRange = 0; // degrees either side of the start angle
};

} // namespace Vantor
