/*
 * Decodes PNG resources into pixmaps and hands Qt images to the engine as tiled bitmaps, with null
 * results standing for missing input.
 */
#include "app/widgets/BitmapResources.h"

#include "engine/foundation/ResourceModule.h"
#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"

QPixmap LoadBitmapResource(int32_t id)
{
    const Vantor::CResourceData data = Vantor::FindResourceData(id, Vantor::kResourceTypeBitmap);
    QPixmap pixmap;
    // Missing or undecodable data leaves the pixmap null, which callers can test with isNull.
    if (data) pixmap.loadFromData(data.Bytes().data(), uint(data.Bytes().size()), "PNG");
    return pixmap;
}

QPixmap LoadIconResource(int32_t id)
{
    const Vantor::CResourceData data = Vantor::FindResourceData(id, Vantor::kResourceTypeIcon);
    QPixmap pixmap;
    if (data) pixmap.loadFromData(data.Bytes().data(), uint(data.Bytes().size()), "PNG");
    return pixmap;
}

Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> BitmapFromImage(const QImage& image,
                                                                  Vantor::CTileMemoryManager* manager)
{
    if (image.isNull()) return nullptr;
    // 0xffRRGGBB words: blue, green, red, x in memory.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // An image already in RGB32 keeps its own row stride, so bytesPerLine is passed instead of
    // assuming width * 4. The local rgb keeps the pixels alive during the call.
    return Vantor::BitmapFromImage({rgb.width(), rgb.height(), rgb.constBits(), ptrdiff_t(rgb.bytesPerLine())},
                                   manager);
}
