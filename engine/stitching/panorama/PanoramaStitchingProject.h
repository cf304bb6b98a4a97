// CProjectPanoramaStitching: the project that stitches one row (type 7), one column (type 6) or
// several rows (type 8) of overlapping photographs into one equirectangular picture. Beside the
// shared project data it holds the options of the automatic position search, keeps its settings
// under "Settings\Options\Panorama" of the user's settings, and keeps the flags at the junctions of
// neighbouring images in line with the grid (PanoramaJunctionFlags.cpp).
//
// Junction flags: a junction between two images of a row holds flags 0 to 8, one between two rows
// flags 50 to 58, keyed by the image of the junction with the larger row or column index (the
// first image of a wrapping row for the junction across the seam). Their kinds follow
// numberOfFlagsToUse: 3 and 2 position images, 1 is spare, 0 is no part of the scheme.
//
// The run (PanoramaExecution.cpp, PanoramaFlagPlacement.cpp, PanoramaAttitude.cpp): Execute builds
// the panorama context, finds the positions by the method numberOfFlagsToUse chooses, levels the
// horizon, renders, crops, sharpens and builds the pyramid of the result and records its
// auxiliary image information (rendering: PanoramaRendering.cpp). Main thread, or the worker thread for an execution
// copy, like every project.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/Flag.h"
#include "engine/stitching/StitchingProject.h"

#include <cstdint>
#include <optional>

namespace Vantor {

class CMultiResolutionBitmapView;
class CPixelCloud;
enum class EPlacementDoubt;
class CPlacedBitmap;
class IProgressNotifier;
struct CDoubleRect;
struct CPositionSearchParameters;

namespace Execution {
class CContext;
class CImageInfo;
class CImageRow;
} // namespace Execution

// Error: "%1" the flag key, "%2" the image: a junction flag is missing; as a warning: a missing
// positioning flag was created at its default place.
inline constexpr int32_t kMessageJunctionFlagMissing = 10219;
// Error: "%1" the flag key, "%2" the image: the location belongs to none of the image's junctions.
inline constexpr int32_t kMessageStrayJunctionFlag = 10220;

// Warnings of automatic positioning, "%1" the image, "%2" the correlation: the image was placed on
// a weak match; the place found lies on the border of the range searched.
inline constexpr int32_t kMessageWeakPlacement = 10940;
inline constexpr int32_t kMessagePlacementAtRangeEdge = 10941;
// Warnings, "%1" the row's first image: every match of a row after or before the main row was weak
// (rows lettered the wrong way round, or a pitched row without the project's tilt); every match of
// the main row was weak (a pitched main row without the project's tilt).
inline constexpr int32_t kMessageRowMatchesWeak = 10942;
inline constexpr int32_t kMessageMainRowMatchesWeak = 10943;
// Warning, "%1" the tilt in degrees: the levelled main row bends as a row taken with the camera
// tilted does when the project lacks that tilt.
inline constexpr int32_t kMessageMainRowBends = 10944;

// The neighbours an automatic-search step finds placed (mask bits); its directions are grid
// directions (EGridDirection).
inline constexpr int32_t kMaskColumnBefore = 1;
inline constexpr int32_t kMaskColumnAfter = 2;
inline constexpr int32_t kMaskRowBefore = 4;
inline constexpr int32_t kMaskRowAfter = 8;

// Makes panorama projects of types 6, 7 and 8 through the application's project factory.
void RegisterPanoramaStitchingProjectTypes();

class CProjectPanoramaStitching : public CProjectStitching {
public:
    // Types 6, 7 or 8 (the lens wizard passes its own); the search options take the defaults of
    // the type.
    explicit CProjectPanoramaStitching(uint32_t projectType, CApplication* application = nullptr);
    ~CProjectPanoramaStitching() override;

    // --- Settings.

    // Turns the flag locations and the source rotation by 90 degrees and exchanges the horizontal
    // and vertical search options and the fixed preview width and height (a one-column panorama
    // executed as a row).
    void SwapRowsAndColumns() override;
    // 0 and 1 kept; 2 and 100 give 1; 3, 5, 6 and 8 kept for one row or one column and 1 for
    // several rows; anything else 0. Then stored and the flags checked as by the base.
    bool SetNumberOfFlagsToUse(uint32_t count) override;
    CAutoStitchOptions* GetAutoStitchingOptions() override { return &m_autoStitchingOptions; }
    using CProject::GetAutoStitchingOptions;
    // 1 for type 6 (one column), 2 for type 8 (several rows), otherwise 0 (one row).
    int32_t GetPanoramaSubtype() const override;
    void ResetSearchOptions() override;
    // The settings under "Settings\Options\Panorama"; a value missing when loading keeps the
    // current setting.
    void SaveOptions() override;
    void LoadOptions(CError& report) override;
    // The project lens's name as "active stock lens"; loading only renames the lens.
    void SaveActiveStockLens() override;
    void LoadActiveStockLens(CError& report) override;
    void LoadAutoStitchingOptions(CError& report) override;
    void SaveAutoStitchingOptions() override;
    CSmartPtr<CProject> Clone() const override;

    // wrapping360 or alignRowsHorizontally, with more than one column.
    bool AlignsRows();
    // The last image lies below row 0.
    bool HasSeveralRows() const;

    // --- Junction flags.

    // Gives each of the image's junction flags its kind and marker code; reports (10220) locations
    // of no junction and, with mode bit 2, removes them; with mode bit 1 creates missing junction
    // flags at their default places (warning 10219 for positioning flags), without it reports them
    // (error 10219); with mode bit 4 moves every junction location to its default place. False
    // when a location or a flag was reported as an error.
    bool CheckImageFlagLocations(int32_t mode, CError& report, CImage& image) override;
    // The kind of junction flag `offset` (flag number less the junction's first) for the effective
    // numberOfFlagsToUse n, in a several-row panorama or not.
    static int32_t FlagKind(uint32_t offset, uint32_t n, bool severalRows);
    // The marker code the views draw the flag with.
    static int32_t FlagMarkerCode(const CFlagID& key, bool severalRows);
    // The default place of junction flag `offset` on the image's edge toward a neighbour in the
    // grid direction (0 up, 1 down, 2 left, 3 right), in the image as the user sees it.
    static CDoublePoint DefaultFlagPosition(const CImage& image, int32_t edgeCode, uint32_t offset);

    // --- Values of the position search.

    // Points sampled per image at a search level (0 and 1 the reduced images, 2 full resolution).
    virtual int32_t GetSamplePointCount(int32_t level) const;
    // Degrees of tilt after which an image is warped again (direction as in the search: 0 and 1
    // across rows, 2 and 3 along a row).
    virtual double GetTiltRewarpThreshold(int32_t direction, int32_t level) const;
    virtual double GetSearchStartRotation(const Execution::CImageInfo& image, int32_t direction) const;
    virtual double GetSearchRotationRange(int32_t direction) const;

    // --- The run (worker thread; false ends the run without a result).

    // Sets the correction lens's image width, builds and initialises the context, finds the
    // positions, then crops, sharpens and builds the pyramid of the rendered result and records
    // the auxiliary image information of an equirectangular result.
    void Execute(CProgressNotifier& notifier, CError& report, int32_t runKind) override;
    // The effective lens's image width: the longer side of the first image as the user sees it.
    void SetLensImageWidth();
    // By the effective numberOfFlagsToUse: 0 AutoStitch, 1 PositionFromFlags, 3 or 6
    // OptimizeImagePositions, 5 or 8 OptimizeLensAndImagePositions, any other false silently.
    virtual bool FindImagePositions(Execution::CContext& context);
    // A new panorama context (not yet initialised).
    virtual CSmartPtr<Execution::CContext> CreateExecutionContext(CError& report, CProgressNotifier* notifier,
                                                                  bool preview);
    virtual void ProcessNeighbourPairs(Execution::CContext& context);
    virtual bool AutoStitch(Execution::CContext& context);
    // Main row from the flags, levelled, the other rows from it; then stored and rendered.
    virtual bool PositionFromFlags(Execution::CContext& context);
    // The image-position optimiser over the flags, then AdjustFinalAttitude.
    virtual bool OptimizeImagePositions(Execution::CContext& context);
    virtual bool OptimizeLensAndImagePositions(Execution::CContext& context);
    // Horizon alignment, the project's roll and tilt, or the smallest roll; then stored and
    // rendered. False when the project is stopping.
    virtual bool AdjustFinalAttitude(Execution::CContext& context);

    // The steps of positioning from flags.
    void PlaceMainRowFromFlags(Execution::CContext& context, Execution::CImageRow& row);
    void PlaceSecondaryRowsFromMain(Execution::CContext& context);
    void PlaceSecondaryRows(Execution::CContext& context, Execution::CImageRow& row,
                            Execution::CImageRow& reference);
    // The mean (output through a - output through b) of the positioning flags a and b share; far
    // when one flag differs by more than 5 in x or y.
    CDoublePoint ComputeFlagOffset(Execution::CImageInfo& a, Execution::CImageInfo& b, bool* far = nullptr);
    void PlaceImageFromNeighbour(Execution::CImageInfo& image, Execution::CImageInfo& reference);
    void PlaceImageBetweenNeighbours(Execution::CImageInfo& image, Execution::CImageInfo& left,
                                     Execution::CImageInfo& reference);
    // For the flags optimiser: the image moved onto the reference by its flags, up to 3 times.
    void IterateCentreCorrection(Execution::CImageInfo& moved, Execution::CImageInfo& reference,
                                 const FlagLocationList& movedLocations, const FlagLocationList& referenceLocations,
                                 bool horizontalOnly);
    // The project this execution copy was made from, or this project.
    CSmartPtr<IProject> GetOriginalProject();

    // --- Rendering (PanoramaRendering.cpp): the result from the placed images. Render mode 0 is a
    // normal run, 1 follows the automatic search (each image is first placed more precisely and
    // its thumbnail composed into the thumbnail composite). Row modes and neighbour masks: 0 the
    // main row, 4 a row after the one before it, 8 a row before the one after it; 1 is added once
    // the image in the column before is in the result.

    // RenderResult (declared with the steps below) makes a bitmap over ComputeOutputBounds at the
    // warp's scale for resultScale, the placedResult; with adjustColors the anchors of the colour
    // correction are laid first; then the rows from the main row to the last and the rows before
    // it, backwards. False as soon as a step fails or the run is stopped (no result to use).

    // The union of every entry's extent, snapped to the warp's pixel grid, with the output origin
    // (0, 0) always inside; widened by 3 percent on each side for the automatic search, or by less
    // where that would pass the bitmap side limits.
    CDoubleRect ComputeOutputBounds(Execution::CContext& context);
    // Replaces a placedResult bitmap that grew with slack by a copy without it, as the rest of the
    // run and the result's readers expect; false when the copy cannot be made.
    bool DropResultSlack(Execution::CContext& context);
    // Warps every image for colour measurement and lays the anchors of the colour correction (each
    // image's centre in result pixels, and copies one turn left and right in a 360-degree row).
    void ComputeColorCorrections(Execution::CContext& context);
    bool RenderRow(Execution::CContext& context, int32_t rowMode, Execution::CImageRow& row,
                   Execution::CImageRow* neighbourRow, int32_t renderMode);
    // Warps the image, then passes each tile of the warped image through the colour-correction
    // applier, the seam blend and the transfer into placedResult. In mode 1 the image's place is
    // refined first, a further row's images at their row's tilt.
    bool RenderImage(Execution::CContext& context, int32_t direction, uint32_t neighbourMask,
                     Execution::CImageInfo& image, int32_t renderMode);

    // --- Automatic positioning (no flags): each image is found by correlating samples of its
    // reduced grey copy with the composite of the images placed before it, then flags are laid
    // into the overlaps found. Search directions: 0 the image lies in the row before its
    // reference, 1 in the row after, 2 in the column before, 3 in the column after. Neighbour
    // masks: 1 the column before is placed, 2 the column after, 4 the row before, 8 the row after.
    // Levels: 0 thumbnails against the auto-stitch composite, 1 against the thumbnail composite,
    // 2 full resolution against the placed result. Every step answers false once the project is
    // terminated.

    bool AutoStitchMainRow(Execution::CContext& context, IProgressNotifier* progress);
    bool AutoStitchOtherRows(Execution::CContext& context, bool mainRowLevelled, IProgressNotifier* progress);
    // after: the row follows its reference row.
    bool AutoStitchRow(Execution::CContext& context, bool after, Execution::CImageRow& row,
                       Execution::CImageRow& reference, IProgressNotifier* progress);
    bool AutoStitchPair(Execution::CContext& context, Execution::CImageInfo& placed, Execution::CImageInfo& image,
                        int32_t direction, int32_t mask, IProgressNotifier* progress);
    double SearchThumbnailPosition(Execution::CContext& context, Execution::CImageInfo& image, int32_t direction,
                                   int32_t mask, IProgressNotifier* progress);
    // The image's thumbnail into the auto-stitch composite; false when terminated or when it fails.
    bool AddThumbnailToComposite(Execution::CContext& context, Execution::CImageInfo& image,
                                 IProgressNotifier* progress);
    // The correlation, or -1 when no position was found (the image then stays where it was).
    virtual double SearchImagePosition(Execution::CContext& context, Execution::CImageInfo& image, int32_t direction,
                                       int32_t mask, int32_t level, IProgressNotifier* progress);
    virtual void PrepareSearchParameters(Execution::CContext& context, const CPlacedBitmap& composite,
                                         Execution::CImageInfo& image, int32_t direction, int32_t mask, int32_t level,
                                         CPositionSearchParameters& parameters);
    // The cloud's points lie about the image's distorted centre, in pixels at the level's scale.
    virtual bool FillSamplePoints(Execution::CContext& context, Execution::CImageInfo& image, int32_t mask,
                                  int32_t level, CPixelCloud& cloud, CIntPoint& sampledSize);
    virtual bool SetImageCentreFromPoint(Execution::CContext& context, const CPlacedBitmap& composite,
                                         Execution::CImageInfo& image, const CDoublePoint& point, double angle);
    // Lays the flags the image shares with each placed neighbour of the mask evenly along the
    // middle of their overlap; neighbour is the one in the column before (mask 1), or null.
    void PlaceFlagsBetween(Execution::CContext& context, Execution::CImageInfo& image,
                           Execution::CImageInfo* neighbour, int32_t mask);
    // Where the image's centre goes when it keeps its stored offset from the neighbour, turned by
    // the neighbour's change of roll since its position was stored.
    static CDoublePoint PredictPositionFromNeighbour(Execution::CImageInfo& image, Execution::CImageInfo& neighbour);
    // A doubtful placement of level 0 as a warning of the run and a line of the log; weak ones are
    // counted, so a row can tell that none of its matches held.
    void ReportPlacementDoubt(Execution::CContext& context, Execution::CImageInfo& image, EPlacementDoubt doubt,
                              double correlation);
    // The warning that every match of the row of its first image was weak, and its log line.
    void ReportRowMatchesWeak(Execution::CContext& context, int32_t message, Execution::CImageInfo& first);
    // Once the main row is levelled: the warning that it bends as a row taken tilted does (with
    // the project's tilt it would have needed), and its log line.
    void ReportBentMainRow(Execution::CContext& context);
    // Logs the image's position and, with a correlation, writes it to the run's report.
    void ReportImagePosition(Execution::CImageInfo& image, std::optional<double> correlation);
    static CPlacedBitmap& GetSearchComposite(Execution::CContext& context, int32_t level);

    // --- Steps of the execution and of the rendering that automatic positioning calls (virtual so
    // tests can stand in for them).

    // Only when AlignsRows: turns the main row's roll until its first and last images lie level
    // (at most 100 turns). True when the roll was changed.
    virtual bool LevelMainRow(Execution::CContext& context);
    // Mode 0 normal, 1 after the automatic search.
    virtual bool RenderResult(Execution::CContext& context, int32_t mode);
    // Composes the source view, lying on the source rectangle (output units), into the target,
    // enlarging the target when the source reaches beyond it.
    virtual bool TransferWarpedImage(Execution::CContext& context, CPlacedBitmap& target,
                                     CMultiResolutionBitmapView& source, const CDoubleRect& sourceRectangle,
                                     IProgressNotifier* progress);

private:
    CAutoStitchOptions m_autoStitchingOptions;
    int32_t m_weakPlacements = 0; // weak level-0 placements of the run so far
};

} // namespace Vantor
