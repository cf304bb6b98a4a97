// CSeamSearch: the cheapest seam between an added image and the composed result inside their
// overlap, on a grid of at most 80 x 80 cells, and the transition band around it.
//
// Direction codes name the edge of the added image along which the neighbour lies: 1 left, 2 right
// (vertical seams, one step per grid row), 4 last pixel rows, 8 first pixel rows (horizontal
// seams, one step per grid column). Grids are [grid row][grid column]; 65536 marks a cell without
// data. Search runs the whole search on two level-0 views (SeamSearchRun.cpp): SetUp sizes the
// grid; the cost grids are filled from smoothed luminance samples; FindValidRange, FindPath and the
// band operations (TransitionBand.cpp) then work on the deviation grid D and the mean-difference
// grid M. GetBandAt gives the band
// [lower, upper] of one pixel row (codes 1, 2) or column (codes 4, 8) in the added image's pixels.
// One record per rendered image, reused for each of its seams; one thread at a time.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace Vantor {

class CError;
class CMultiResolutionBitmapView;

inline constexpr int32_t kSeamMaxCells = 80;
inline constexpr double kSeamNoData = 65536.0;

using SeamGrid = std::array<std::array<double, kSeamMaxCells>, kSeamMaxCells>;
using SeamPath = std::array<int32_t, kSeamMaxCells>;

class CSeamSearch {
public:
    enum class ESetUp { NoOverlap, TooSmall, Ready };

    // Back to the all-zero state.
    void Reset() { *this = CSeamSearch(); }

    // The seam between the added image and the composed result within their overlap. Rectangles
    // are in result pixels; the views are on level 0. True when a band was made; false without a
    // message when the rectangles do not overlap, false after SetUp's TooSmall otherwise.
    bool Search(CMultiResolutionBitmapView& resultView, CMultiResolutionBitmapView& addedView, int32_t direction,
                const CDoubleRect& imageRect, const CDoubleRect& neighbourRect, double blending, CError* error,
                const std::string& imageName, const std::string& neighbourName, bool quiet);

    // Resets, stores the direction and the image size, and sizes the grid over the overlap of the
    // two rectangles (result pixels). NoOverlap when their interiors do not meet; TooSmall when the
    // grid would have fewer than 2 cells either way: then the grid is 80 x 80, the default band is
    // set and, unless quiet, message 10226 (image name, neighbour name) goes to the error report.
    ESetUp SetUp(const CDoubleRect& imageRect, const CDoubleRect& neighbourRect, int32_t direction,
                 int32_t imageWidth, int32_t imageHeight, CError* error, const std::string& imageName,
                 const std::string& neighbourName, bool quiet);

    // A 12-pixel band along the edge toward the neighbour, for every step.
    void SetDefaultBand();

    // The first and last steps holding a cell with data; the whole range when fewer than two.
    void FindValidRange(const SeamGrid& d);
    // The cheapest path across D: per step the position across the seam.
    void FindPath(const SeamGrid& d, SeamPath& path) const;

    // The band operations, in the order a search calls them. spectralRatios holds per step the
    // direction ratio of the path cell's spectrum (1 when unknown).
    void SmoothMeanDifferenceAlongPath(SeamGrid& m, const SeamPath& path) const;
    void ComputeWidthGrid(std::span<const double> spectralRatios, SeamGrid& w, double blending, const SeamGrid& d,
                          const SeamGrid& m, const SeamPath& path) const;
    double GetCellWidth(double blending, double classValue, double deviation, double meanDifference, int32_t steps,
                        int32_t across) const;
    void GrowBand(const SeamGrid& w, const SeamPath& path);

    // The band of pixel row (codes 1, 2) or column (codes 4, 8) i, rounded and inside the image.
    void GetBandAt(int32_t i, int32_t& lower, int32_t& upper) const;

    // The FFT size for a cell extent: a power of two near it, 2 below 4 pixels, at most 1024.
    static int32_t GetFFTSize(double cellExtent);

    bool IsVertical() const { return m_direction == 1 || m_direction == 2; }
    int32_t GetSteps() const { return IsVertical() ? m_rows : m_columns; }
    int32_t GetAcross() const { return IsVertical() ? m_columns : m_rows; }
    double GetCellAcross() const { return IsVertical() ? m_cellWidth : m_cellHeight; }
    double GetCellAlong() const { return IsVertical() ? m_cellHeight : m_cellWidth; }
    double GetOriginAcross() const { return IsVertical() ? m_overlap.left : m_overlap.top; }
    double GetOriginAlong() const { return IsVertical() ? m_overlap.top : m_overlap.left; }
    int32_t GetImageAcross() const { return IsVertical() ? m_imageWidth : m_imageHeight; }

    int32_t GetSamplesPerCell() const { return m_samplesPerCell; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetColumns() const { return m_columns; }
    double GetCellWidth() const { return m_cellWidth; }
    double GetCellHeight() const { return m_cellHeight; }
    const CDoubleRect& GetOverlap() const { return m_overlap; }
    double GetRatio() const { return m_ratio; }
    int32_t GetDirection() const { return m_direction; }
    int32_t GetFirstValidStep() const { return m_firstValidStep; }
    int32_t GetLastValidStep() const { return m_lastValidStep; }
    const std::array<double, kSeamMaxCells>& GetLowerLimits() const { return m_lowerLimits; }
    const std::array<double, kSeamMaxCells>& GetUpperLimits() const { return m_upperLimits; }

    // The cell at step s and position a across the seam.
    double At(const SeamGrid& g, int32_t s, int32_t a) const { return IsVertical() ? g[s][a] : g[a][s]; }
    double& At(SeamGrid& g, int32_t s, int32_t a) const { return IsVertical() ? g[s][a] : g[a][s]; }

private:
    int32_t m_samplesPerCell = 0;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    CDoubleRect m_overlap;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    int32_t m_direction = 0;
    std::array<double, kSeamMaxCells> m_lowerLimits{};
    std::array<double, kSeamMaxCells> m_upperLimits{};
    int32_t m_firstValidStep = 0;
    int32_t m_lastValidStep = 0;
    double m_ratio = 0;
};

// Smooths n band limits with (1, 2, 1) / 4, keeping an interior value when smoothing would widen
// the band (lower limits: a smaller value; upper limits: a larger one); the ends always take
// (3, 1) / 4. Nothing for fewer than 3 values.
void SmoothBandLimits(std::span<double> values, bool lowerLimits);

} // namespace Vantor
