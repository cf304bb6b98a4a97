// CAutoStitchOptions: the options of the automatic position search by correlation: the search
// resolution, the range of overlap tried along a row and along a column, how far to search across
// them and how much rotation to allow, with the settings key under which the user's defaults are
// kept ("Settings\Options\Panorama" or "Settings\Options\Mosaic").
//
// The setters clamp into each field's range; they do not relate a minimum to its maximum. Load
// stores what it reads without clamping. A plain value, copied with its key.
#pragma once

#include <cstdint>
#include <string>

namespace Vantor {

inline constexpr char kPanoramaOptionsKey[] = "Settings\\Options\\Panorama";
inline constexpr char kMosaicOptionsKey[] = "Settings\\Options\\Mosaic";

class CAutoStitchOptions {
public:
    CAutoStitchOptions(); // the panorama defaults

    // The defaults and key of the project type: panoramas and lens calibration (1 to 4, 6 to 8)
    // search across by 7 percent without rotation; every other type as a mosaic, 15 percent and 6
    // degrees. Resolution 1 and overlaps of 12 to 70 percent for all.
    void SetDefaults(int32_t projectType);

    // Every value under the key of the user's settings; rotation in truncated hundredths.
    void Save() const;
    // A missing value keeps the current one; the vertical range defaults to the horizontal one read.
    void Load();

    int32_t GetResolution() const { return m_resolution; }
    void SetResolution(int32_t level);                        // 1..5
    int32_t GetHorizontalOverlapFrom() const { return m_minimumHorizontalOverlap; }
    void SetHorizontalOverlapFrom(int32_t percent);           // 10..95
    int32_t GetHorizontalOverlapTo() const { return m_maximumHorizontalOverlap; }
    void SetHorizontalOverlapTo(int32_t percent);             // 15..100
    int32_t GetVerticalOverlapFrom() const { return m_minimumVerticalOverlap; }
    void SetVerticalOverlapFrom(int32_t percent);             // 10..95
    int32_t GetVerticalOverlapTo() const { return m_maximumVerticalOverlap; }
    void SetVerticalOverlapTo(int32_t percent);               // 15..100
    int32_t GetHorizontalPerpendicularOverlap() const { return m_horizontalPerpendicularOverlap; }
    void SetHorizontalPerpendicularOverlap(int32_t percent);  // 0..50
    int32_t GetVerticalPerpendicularOverlap() const { return m_verticalPerpendicularOverlap; }
    void SetVerticalPerpendicularOverlap(int32_t percent);    // 0..50
    double GetRotation() const { return m_rotationalSearch; }
    void SetRotation(double degrees);                         // 0..15 (NaN gives 0)
    const std::string& GetKey() const { return m_key; }

private:
    int32_t m_resolution = 1;
    int32_t m_minimumHorizontalOverlap = 12;
    int32_t m_maximumHorizontalOverlap = 70;
    int32_t m_minimumVerticalOverlap = 12;
    int32_t m_maximumVerticalOverlap = 70;
    int32_t m_horizontalPerpendicularOverlap = 7;
    int32_t m_verticalPerpendicularOverlap = 7;
    double m_rotationalSearch = 0;
    std::string m_key;
};

} // namespace Vantor
