/*
 * Measures two colour corrections from the pixels that two images share, one mapping the first
 * onto the second and one the reverse. The overlap is scanned twice over one block grid: the first
 * scan gives a rough luminance model, the detector uses it to find blocks with too large an error,
 * and the second scan leaves those out and gives the final curves. Luminance has to be matched,
 * fitted and shaped before the colour curves are finished, because their finishing reads the
 * luminance curve and the gamma.
 */
#include "engine/render/colour/ColorCorrectionMeasurement.h"

#include "engine/render/colour/BlockScanner.h"
#include "engine/render/colour/ColorDistributionScanner.h"
#include "engine/render/colour/DissimilarBlockDetector.h"
#include "engine/render/colour/GammaCurveFitting.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

using Histogram = CColorDistributionScanner::EHistogram;

// The other image's histogram goes first and the own one second, so a's curve maps values of A
// onto the distribution of B and b's curve the reverse. Swapping the arguments would turn both
// mappings round.
void MatchLuminance(CColorCorrection& a, CColorCorrection& b, const CColorDistributionScanner& scanner)
{
    a.GetCurve(kLuminanceCurve)
        .MatchHistograms(scanner.GetHistogram(Histogram::LuminanceB), scanner.GetHistogram(Histogram::LuminanceA));
    b.GetCurve(kLuminanceCurve)
        .MatchHistograms(scanner.GetHistogram(Histogram::LuminanceA), scanner.GetHistogram(Histogram::LuminanceB));
}

// Needs matched luminance curves, since the fit reads their tables and quantile indices.
void FitLuminance(CColorCorrection& a, CColorCorrection& b, const CColorDistributionScanner& scanner)
{
    FitGammaCurves(a, scanner.GetHistogram(Histogram::LuminanceA), b, scanner.GetHistogram(Histogram::LuminanceB));
}

void MatchColours(CColorCorrection& a, CColorCorrection& b, const CColorDistributionScanner& scanner)
{
    constexpr struct {
        uint32_t curve;
        Histogram ofA, ofB;
    } channels[] = {{kRedCurve, Histogram::RedA, Histogram::RedB},
                    {kGreenCurve, Histogram::GreenA, Histogram::GreenB},
                    {kBlueCurve, Histogram::BlueA, Histogram::BlueB}};
    for (const auto& c : channels) {
        a.GetCurve(c.curve).MatchHistograms(scanner.GetHistogram(c.ofB), scanner.GetHistogram(c.ofA));
        b.GetCurve(c.curve).MatchHistograms(scanner.GetHistogram(c.ofA), scanner.GetHistogram(c.ofB));
    }
}

} // namespace

bool ComputeColorCorrection(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                            IColorCorrectionImageInfo& neighbour, CSmartPtr<CColorCorrection>& outImage,
                            CSmartPtr<CColorCorrection>& outNeighbour)
{
    const PixelKind kind = context.GetWorkingPixelKind();
    // A clone is read through the first image of its row, whose bitmap it stands for.
    IColorCorrectionImageInfo* source = &image;
    if (image.IsClone()) {
        const CImageNumber number = image.GetImageNumber();
        source = context.FindImageInfo(CImageNumber(EImageNumberKind::RowColumn, number.GetRowIndex(), 0));
        if (!source) return false;
    }
    if (!source->HasBitmap(context) || !neighbour.HasBitmap(context)) return false;
    if (context.IsTerminated()) return false;

    const CPlacedBitmap warpedA = source->GetColorCorrectedImage(context, context.GetProgressNotifier());
    const CPlacedBitmap warpedB = neighbour.GetColorCorrectedImage(context, context.GetProgressNotifier());
    if (context.IsTerminated()) return false;
    // Histograms and tables are sized by the working kind: pixels of another kind would index
    // beyond them.
    CMultiResolutionBitmap* bitmapA = warpedA.GetBitmap();
    CMultiResolutionBitmap* bitmapB = warpedB.GetBitmap();
    if (!bitmapA || !bitmapB || bitmapA->GetPixelKind() != kind || bitmapB->GetPixelKind() != kind) return false;

    CDoubleRect overlapA, overlapB;
    if (!ComputeOverlapRectangles(context, image, neighbour, warpedA, warpedB, overlapA, overlapB)) return false;
    if (context.IsTerminated()) return false;

    // A rectangle whose right lies left of its left, say 100 to 90, gives 0, and the upper bound
    // keeps the conversion to uint32_t in range.
    const auto extent = [](double from, double to) { return uint32_t(std::clamp(to - from, 0.0, 4294967295.0)); };
    const uint32_t w = std::min(extent(overlapA.left, overlapA.right), extent(overlapB.left, overlapB.right));
    const uint32_t h = std::min(extent(overlapA.top, overlapA.bottom), extent(overlapB.top, overlapB.bottom));
    const auto setIdentity = [&] {
        outImage = CreateColorCorrection(kind);
        outNeighbour = CreateColorCorrection(kind);
    };
    // The product is taken in 64 bits, as 70000 × 70000 would wrap in 32. An overlap of 60 × 50 is
    // just enough; 59 × 50 gives 2950 and ends with two identities.
    if (uint64_t(w) * h < kMinimumColorOverlap) {
        setIdentity();
        return false;
    }

    const auto viewA = bitmapA->CreateView(0, 4, 0);
    const auto viewB = bitmapB->CreateView(0, 4, 0);
    if (!viewA || !viewB) return false;
    // Scanner and detector share this grid, so a block index means the same block in both.
    const CBlockScanner grid(w, h, 16, 80, 80);
    const CIntPoint originA(CDoublePoint{overlapA.left, overlapA.top});
    const CIntPoint originB(CDoublePoint{overlapB.left, overlapB.top});
    CColorDistributionScanner scanner(grid, originA, originB, viewA, viewB);

    scanner.ScanLuminance(kMeasuredColorCorrectionFlags, nullptr);
    // The count can fall short although the rectangle was large enough, since pairs with a void
    // pixel are not counted.
    if (scanner.GetCount() < kMinimumColorOverlap) {
        setIdentity();
        return false;
    }

    CSmartPtr<CColorCorrection> a = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kind);
    CSmartPtr<CColorCorrection> b = CreateColorCorrectionLike(kMeasuredColorCorrectionFlags, kind);
    MatchLuminance(*a, *b, scanner);
    FitLuminance(*a, *b, scanner);

    // Leave out the blocks that the first model does not explain, then measure again.
    CDissimilarBlockDetector detector(grid, originA, originB, viewA, viewB);
    // Takes a's model because it predicts B from A, the direction in which the detector compares.
    // After an undefined fit gamma and gain are 1, and raw values are compared.
    detector.Detect(a->GetGamma(), a->GetGain());
    scanner.ScanAll(kMeasuredColorCorrectionFlags, &detector);
    a->GetCurve(kLuminanceCurve).Reset();
    b->GetCurve(kLuminanceCurve).Reset();
    MatchLuminance(*a, *b, scanner);
    FitLuminance(*a, *b, scanner);
    // Shaping follows the fit, which has to read the curves as matched.
    a->ShapeLuminanceToGamma();
    b->ShapeLuminanceToGamma();

    if (!IsGrayPixelKind(kind)) {
        MatchColours(*a, *b, scanner);
        a->FinishColorCurves();
        b->FinishColorCurves();
    }
    outImage = a;
    outNeighbour = b;
    return true;
}

} // namespace Vantor
