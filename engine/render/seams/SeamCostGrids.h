// The image-reading steps of a seam search, over luminance sources given by the caller so that
// the loops stay free of virtual calls:
// - FillSeamCostGrids (FillSeamCostCell for one cell): per grid cell, the standard deviation D of the luminance differences
//   between the composed result and the added image, and the absolute difference M of their mean
//   luminances, from the sample points the cell sampler keeps (65536 where too few are valid).
//   sampleCell(cell rectangle, tries, points) appends the kept points of the added image;
//   added(point) and result(x, y) give a smoothed 16-bit luminance or -1; the result is read at
//   the point shifted by resultOffset (the added image's origin in result pixels).
// - GetSeamCellSpectralRatio: the direction ratio of one cell's luminance spectrum, 1 when the
//   cell cannot be read whole or there is no transform; luminanceAt(x, y) gives the interpolated
//   luminance of the added image or -1.
// - FindSeamAndBand: on filled grids, the valid range, the path, the smoothed mean differences,
//   the width grid and the grown band of the search.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/render/FFT.h"
#include "engine/render/seams/SeamSearch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vantor {

// One cell (row r, column c) of the grids, which must hold kSeamNoData there; points is scratch.
template <class CellSampler, class AddedLuminance, class ResultLuminance>
void FillSeamCostCell(const CSeamSearch& search, CDoublePoint resultOffset, int32_t r, int32_t c,
                      CellSampler&& sampleCell, AddedLuminance&& added, ResultLuminance&& result,
                      std::vector<CIntPoint>& points, SeamGrid& d, SeamGrid& m)
{
    const int32_t samples = search.GetSamplesPerCell();
    const int32_t half = samples / 2;
    const CDoubleRect& overlap = search.GetOverlap();
    const CDoubleRect cell{overlap.left + c * search.GetCellWidth(), overlap.top + r * search.GetCellHeight(),
                           overlap.left + (c + 1) * search.GetCellWidth(),
                           overlap.top + (r + 1) * search.GetCellHeight()};
    points.clear();
    sampleCell(cell, samples, points);
    if (int32_t(points.size()) <= half) return;
    double sumA = 0, sumB = 0, sumDiff = 0, sumDiff2 = 0;
    int32_t countA = 0, countB = 0, pairs = 0;
    for (size_t i = 0; i < points.size() && i < size_t(samples); ++i) {
        const double a = added(points[i]);
        const double b = result(points[i].x + resultOffset.x, points[i].y + resultOffset.y);
        if (a != -1) {
            sumA += a;
            ++countA;
        }
        if (b != -1) {
            sumB += b;
            ++countB;
        }
        if (a != -1 && b != -1) {
            sumDiff += b - a;
            sumDiff2 += (b - a) * (b - a);
            ++pairs;
        }
    }
    if (pairs > 0 && pairs >= half) {
        const double mean = sumDiff / pairs;
        d[r][c] = std::sqrt(std::max(sumDiff2 / pairs - mean * mean, 0.0));
    }
    if (countA > 0 && countB > 0 && countA >= half && countB >= half)
        m[r][c] = std::fabs(sumB / countB - sumA / countA);
}

template <class CellSampler, class AddedLuminance, class ResultLuminance>
void FillSeamCostGrids(const CSeamSearch& search, CDoublePoint resultOffset, CellSampler&& sampleCell,
                       AddedLuminance&& added, ResultLuminance&& result, SeamGrid& d, SeamGrid& m)
{
    for (auto& row : d) row.fill(kSeamNoData);
    for (auto& row : m) row.fill(kSeamNoData);
    std::vector<CIntPoint> points;
    points.reserve(size_t(search.GetSamplesPerCell()));
    for (int32_t r = 0; r < search.GetRows(); ++r)
        for (int32_t c = 0; c < search.GetColumns(); ++c)
            FillSeamCostCell(search, resultOffset, r, c, sampleCell, added, result, points, d, m);
}

template <class LuminanceAt>
double GetSeamCellSpectralRatio(const CSeamSearch& search, CFFT& fft, int32_t row, int32_t column,
                                LuminanceAt&& luminanceAt)
{
    double** data = fft.GetData();
    if (!data) return 1.0;
    const int32_t n1 = fft.GetSize1();
    const int32_t n2 = fft.GetSize2();
    const double cw = search.GetCellWidth();
    const double ch = search.GetCellHeight();
    const CDoubleRect& overlap = search.GetOverlap();
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j) {
            const double value =
                luminanceAt(cw * i / n1 + cw * column + overlap.left, ch * j / n2 + ch * row + overlap.top);
            if (value == -1) return 1.0;
            data[i][j] = value;
        }
    if (!fft.Transform()) return 1.0;
    const double ratio = search.IsVertical() ? fft.GetDirectionRatio() : fft.GetInverseDirectionRatio();
    return ratio == -1 ? 1.0 : ratio;
}

template <class LuminanceAt>
void FindSeamAndBand(CSeamSearch& search, const SeamGrid& d, SeamGrid& m, double blending, LuminanceAt&& luminanceAt,
                     SeamPath& path)
{
    search.FindValidRange(d);
    search.FindPath(d, path);
    search.SmoothMeanDifferenceAlongPath(m, path);
    CFFT fft(CSeamSearch::GetFFTSize(search.GetCellWidth()), CSeamSearch::GetFFTSize(search.GetCellHeight()));
    std::vector<double> ratios(size_t(search.GetSteps()), 1.0);
    for (int32_t s = 0; s < search.GetSteps(); ++s) {
        const int32_t row = search.IsVertical() ? s : path[s];
        const int32_t column = search.IsVertical() ? path[s] : s;
        ratios[size_t(s)] = GetSeamCellSpectralRatio(search, fft, row, column, luminanceAt);
    }
    auto w = std::make_unique<SeamGrid>();
    search.ComputeWidthGrid(ratios, *w, blending, d, m, path);
    search.GrowBand(*w, path);
}

} // namespace Vantor
