// CProjectMosaicStitching: the project (type 5) that assembles flat scenes shot piece by piece
// (documents, maps, murals) into one rectilinear picture. Its images form a grid of rows and
// columns; each is placed on the plane by the four corners of its quadrilateral, found either from
// the flags at the grid vertices that neighbouring images share or by the automatic correlation
// search. It reuses the panorama's run and rendering and replaces the steps that are spherical
// there. Its settings live under "Settings\Options\Mosaic".
//
// Vertex flags: the flag of grid vertex (row i, column j) has the key ((i, j), 0). An image at
// (r, c) carries up to four of them: its own key (r, c) at its top-left, the right key (r, c + 1)
// at its top-right, the lower key (r + 1, c) at its bottom-left and the diagonal key (r + 1, c + 1)
// at its bottom-right, each only when a neighbour shares that vertex. Image coordinates run with y
// upward, so "top" is the larger y of an image.
//
// Placement from flags: the first image keeps its own frame; an image of the first row is fitted
// to its left neighbour, one of the first column to its upper neighbour (a translation from one
// flag or a similarity from two), any other to its upper and left neighbours by an affine map of
// three flags. Main thread for settings; the run's slots on the thread executing the project.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/foundation/geometry/Quadrilateral.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Vantor {

class IProgressNotifier;

// Makes mosaic projects (type 5) through the application's project factory.
void RegisterMosaicStitchingProjectType();

class CProjectMosaicStitching : public CProjectPanoramaStitching {
public:
    // Relation of a vertex key to an image (bits 1 and 2: top and bottom side, 4 and 8: right and
    // left side); 0 for a key that is none of the image's four.
    enum EVertexCode : int32_t {
        kVertexNone = 0,
        kVertexOwn = 9,
        kVertexRight = 5,
        kVertexLower = 10,
        kVertexDiagonal = 6,
    };

    explicit CProjectMosaicStitching(CApplication* application = nullptr);
    ~CProjectMosaicStitching() override;

    // --- Settings.

    int32_t GetOutputProjection() const override { return kOutputRectilinear; }
    // 0, 1, 2, 100 and 101 kept; 3, 5, 6 and 8 become 100; anything else 0.
    bool SetNumberOfFlagsToUse(uint32_t count) override;
    // The images lie in a grid of several rows.
    int32_t GetPanoramaSubtype() const override { return kSubtypeSeveralRows; }
    void SetDefaults() override { CProject::SetDefaults(); }
    // The settings under "Settings\Options\Mosaic"; a value missing when loading keeps the current
    // setting.
    void SaveOptions() override;
    void LoadOptions(CError& report) override;
    // The project lens's distortion and name ("active stock lens") under the mosaic key.
    void SaveActiveStockLens() override;
    void LoadActiveStockLens(CError& report) override;
    CSmartPtr<CProject> Clone() const override;
    // False for a number inside the grid, counting one place past the last row and column (the
    // far vertices of the last images).
    bool IsNumberOutsideGrid(const CImageNumber& number) const override;

    // --- Vertex flags.

    // Gives each vertex flag of the image its kind and colour index and pulls a location that has
    // strayed far from its default point back to it; other flags are reported (10220: an error, or
    // with mode bit 1 a warning and the location removed); missing vertex flags are created with
    // mode bit 0 (warning 10219), else reported (error 10219); mode bit 2 moves every location of
    // the image to its default point. False when something was reported as an error.
    bool CheckImageFlagLocations(int32_t mode, CError& report, CImage& image) override;
    // The relation of the key to the image with the number.
    static int32_t GetVertexCode(const CImageNumber& image, const CFlagID& key);
    // Where the key's flag goes by default in the image (pixels, y upward): at 1/8 and 7/8 of the
    // width and height, or at the exact corners with cornerFlags; the middle for any other key.
    static CDoublePoint GetDefaultFlagPoint(const CImage& image, const CFlagID& key, bool cornerFlags);
    // With create, the key's flag (made when absent) gets the kind, its colour index and a location
    // in the image at its default point, and warning 10219 is added; without, error 10219 only.
    void AddMissingFlag(bool create, const CFlagID& key, int32_t kind, bool cornerFlags, CImage& image,
                        CError& report);
    // (key row mod 3) + 3 (key column mod 3).
    static int32_t VertexColourIndex(const CFlagID& key);

    // --- Values of the position search.

    int32_t GetSamplePointCount(int32_t level) const override;
    double GetTiltRewarpThreshold(int32_t direction, int32_t level) const override;
    double GetSearchStartRotation(const Execution::CImageInfo& image, int32_t level) const override;
    double GetSearchRotationRange(int32_t level) const override;

    // --- The run (the thread executing the project; false ends it without a result).

    // Automatic search (effective numberOfFlagsToUse 0) or placement from the flags.
    bool FindImagePositions(Execution::CContext& context) override;
    CSmartPtr<Execution::CContext> CreateExecutionContext(CError& report, CProgressNotifier* notifier,
                                                          bool preview) override;
    // Every image in order from its neighbours, then the result rendered (mode 0). The first
    // failure is reported and ends the run.
    bool PlaceAllImages(Execution::CContext& context);
    // Places image `index` from the flags it shares with its left and/or upper neighbour; the
    // first image keeps its own frame. False, with 10173, when too few usable flags are shared or
    // the fit fails.
    virtual bool PlaceImageFromNeighbours(Execution::CContext& context, int32_t index);
    // Clears the project's result and reports 10173 for the image unless an error is there.
    void ReportPlacementFailure(CError& report, int32_t index);
    // The extent's corners carried by the map taking sources onto targets: count 1 a translation,
    // 2 a similarity, 3 an affine map (the fit's messages go to the report). Nothing, with 10173
    // for another count, when no map is had.
    static std::optional<CQuadrilateral> FitPlacement(std::span<const CDoublePoint> targets,
                                                      const CQuadrilateral& extent,
                                                      std::span<const CDoublePoint> sources, CError& report,
                                                      int32_t count, const char* imageName);

    // Automatic positioning: rows one after the other, each image searched next to its placed
    // neighbour; then the positions stored, the result rendered (mode 1) and, unless a preview,
    // the flags moved to the overlap centres.
    bool AutoStitch(Execution::CContext& context) override;
    bool AutoStitchRows(Execution::CContext& context);
    bool AutoStitchRowPairs(Execution::CContext& context, Execution::CImageRow& row,
                            Execution::CImageRow* previous, IProgressNotifier* progress);
    // The panorama's parameters, except that a level-0 search starts at the reference's middle
    // (a planar position has no spherical centre).
    void PrepareSearchParameters(Execution::CContext& context, const CPlacedBitmap& composite,
                                 Execution::CImageInfo& image, int32_t direction, int32_t mask, int32_t level,
                                 CPositionSearchParameters& parameters) override;
    // The image turned by the angle about its centre, which moves onto the point (composite
    // pixels).
    bool SetImageCentreFromPoint(Execution::CContext& context, const CPlacedBitmap& composite,
                                 Execution::CImageInfo& image, const CDoublePoint& point, double angle) override;
    // Each flag's locations to the middle of its images' overlap, pushed a third toward the
    // vertex for a flag between two images.
    void ProcessNeighbourPairs(Execution::CContext& context) override;
};

} // namespace Vantor
