// Bitmaps and icons of the language bundle, and tiled bitmaps from Qt images.
#pragma once

#include "engine/foundation/RefCount.h"

#include <QImage>
#include <QPixmap>

#include <cstdint>

namespace Vantor {
class CMultiResolutionBitmap;
class CTileMemoryManager;
} // namespace Vantor

// The bundle's PNG bitmap of the id (the current language first, then the built-in one); a null
// pixmap when it is missing or cannot be decoded.
QPixmap LoadBitmapResource(int32_t id);
// The bundle's PNG icon of the id (the current language first); null when missing.
QPixmap LoadIconResource(int32_t id);

// The image as an opaque kind-2 bitmap of level 0 only (row 0 the image's bottom row); null for a
// null image or when the bitmap cannot be made. A null manager means the default one.
Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> BitmapFromImage(const QImage& image,
                                                                  Vantor::CTileMemoryManager* manager = nullptr);
