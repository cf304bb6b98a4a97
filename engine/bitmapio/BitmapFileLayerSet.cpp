#include "engine/bitmapio/BitmapFileLayerSet.h"

#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/LayerGeometry.h"
#include "engine/bitmapio/LayerPixels.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/ProgressInterfaces.h"

namespace Vantor {

CBitmapFileLayer::CBitmapFileLayer(std::string layerName, const CPlacedBitmap& layerPlacement)
    : name(std::move(layerName)), placement(layerPlacement)
{
}

bool CBitmapFileLayerSet::PrepareLayers(CError& errors, IProgressNotifier2* progress, bool quarterTurn)
{
    using namespace BitmapIOInternal;
    if (prepared || !placementValid) return true;
    const SLayerCanvas canvas = MakeLayerCanvas(placement, canvasWidth, canvasHeight, quarterTurn, errors);
    if (layers.empty()) {
        prepared = false;
        return true;
    }

    if (progress) progress->SetText(CMessageText(kMessagePreparingLayers));
    bool complete = true;
    const double count = double(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        CBitmapFileLayer& layer = layers[i];
        layer.SetPreparedBitmap(nullptr);
        layer.left = layer.top = layer.width = layer.height = 0;
        CMultiResolutionBitmap* const source = layer.placement.GetBitmap();
        if (!source) continue;

        CQuadrilateral corners = layer.placement.GetQuadrilateral();
        corners.Scale(layer.placement.GetScale());
        corners.Translate({-originX, -originY});
        const SLayerPlacement box = PlaceLayer(canvas, corners);
        if (box.IsEmpty()) continue;

        const CSmartPtr<CMultiResolutionBitmap> target = CMultiResolutionBitmap::Create(
            CIntPoint(box.width, box.height), source->GetPixelKind(), CMultiResolutionBitmap::kLevel0Only,
            source->GetTileStore().GetManager(), errors);
        if (!target) {
            complete = false;
            continue;
        }
        layer.SetPreparedBitmap(target);
        layer.left = box.left;
        layer.top = box.top;
        layer.width = box.width;
        layer.height = box.height;

        CFractionalProgressNotifier part(progress, double(i) / count, double(i + 1) / count);
        if (!ResampleLayer(*source, *target, box.map, &part)) return false;
    }

    if (quarterTurn && mergedBitmap) {
        if (progress)
            progress->SetText(CMessageText(kMessageTurningImage, PreviewImageNumber().GetText(CImageNumber::kShortText)));
        CSmartPtr<CMultiResolutionBitmap> turned =
            mergedBitmap->Rotate(270, mergedBitmap->GetFlags(), errors, progress);
        if (!turned) return false;
        mergedBitmap = std::move(turned);
    }
    prepared = true;
    return complete;
}

} // namespace Vantor
