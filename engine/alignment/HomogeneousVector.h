// A single-precision homogeneous vector (x, y, z, w) for the rotations of the horizon alignment.
//
// Angles are radians. Normalize scales x, y and z to unit length and leaves a zero vector and w
// alone. GetSpherical of the zero vector gives radius, azimuth and elevation 0.
#pragma once

namespace Vantor {

class CHomogeneousVector {
public:
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    void Normalize();
    // x = r·cos(elevation)·cos(azimuth), y = r·cos(elevation)·sin(azimuth), z = r·sin(elevation), w = 1.
    void SetFromSpherical(float radius, float azimuth, float elevation);
    // Azimuth in [-pi, pi], elevation in [-pi/2, pi/2].
    void GetSpherical(float& radius, float& azimuth, float& elevation) const;
};

} // namespace Vantor
