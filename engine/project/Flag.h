// Flags: the control points of a project. A CFlag names one point of the scene and holds its
// location in each image that shows it (normally one per image); a CFlagLocation is one such
// location, naming its image by serial number so that renumbering images keeps it. A
// CFlagLocationRef pairs a location with its flag, holding both, in the lists the flag set fills.
//
// Coordinates are pixels of the image as the user sees it (after the project's source image
// rotation). Flags have no lock: they belong to one project, changed on the main thread or on the
// worker thread's private clone.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/FlagID.h"
#include "engine/project/SerialNumber.h"

#include <cstdint>
#include <vector>

namespace Vantor {

class CFlag;

// Bits of a location's state.
inline constexpr uint32_t kFlagLocationShown = 1;     // read by the image views
inline constexpr uint32_t kFlagLocationExecuted = 2;  // set on every location when a run starts

// Kind of a flag that positions images (the kind of a new flag).
inline constexpr int32_t kFlagKindPositioning = 3;

class CFlagLocation : public CRefCount {
public:
    CFlagLocation(CFlag* owner, CSerialNumber image, const CDoublePoint& point)
        : m_owner(owner), m_image(image), m_x(point.x), m_y(point.y)
    {
    }

    CFlag* GetFlag() const { return m_owner; }
    CSerialNumber GetImageSerial() const { return m_image; }
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }
    CDoublePoint GetPosition() const { return {m_x, m_y}; }
    uint32_t GetState() const { return m_state; }
    void SetState(uint32_t state) { m_state = state; }
    void SetPosition(const CDoublePoint& point, uint32_t state)
    {
        m_x = point.x;
        m_y = point.y;
        m_state = state;
    }

private:
    CFlag* m_owner; // the flag holds its locations, not the reverse
    CSerialNumber m_image;
    double m_x;
    double m_y;
    uint32_t m_state = 0;
};

class CFlag : public CRefCount {
public:
    explicit CFlag(const CFlagID& key) : m_key(key) {}
    // Key, marker code, second value and kind; new locations at the same images and coordinates
    // (state 0), owned by the copy.
    CFlag(const CFlag& other);
    CFlag& operator=(const CFlag&) = delete;

    const CFlagID& GetKey() const { return m_key; }
    CFlagID& GetKey() { return m_key; }

    int32_t GetMarkerCode() const { return m_markerCode; }
    void SetMarkerCode(int32_t code) { m_markerCode = code; }
    // Kept and copied with the flag; the project model gives it no meaning.
    int32_t GetUserValue() const { return m_userValue; }
    void SetUserValue(int32_t value) { m_userValue = value; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }

    const std::vector<CSmartPtr<CFlagLocation>>& GetLocations() const { return m_locations; }

    // Appends a new location (state 0); callers add at most one per image.
    CFlagLocation* AddLocation(CSerialNumber image, const CDoublePoint& point);
    // The first location in the image, or null.
    CFlagLocation* FindLocation(CSerialNumber image) const;
    // Nothing when the location is not one of this flag's.
    void RemoveLocation(const CFlagLocation* location);
    // Empties the list, then appends each location's image serial once, in location order.
    void AddImageSerialsTo(std::vector<CSerialNumber>& serials) const;

private:
    CFlagID m_key;
    int32_t m_markerCode = 0;
    int32_t m_userValue = 0;
    int32_t m_kind = kFlagKindPositioning;
    std::vector<CSmartPtr<CFlagLocation>> m_locations;
};

struct CFlagLocationRef {
    CSmartPtr<CFlagLocation> location; // may be null in the lists of GetFlagsOfThreeImages
    CSmartPtr<CFlag> flag;
};

using FlagLocationList = std::vector<CFlagLocationRef>;

} // namespace Vantor
