// Loading one image of a project for a dialog's picture (the lens creator's finder view and the
// distortion preview): with a progress notifier whose handler comes from the caller's source (the
// main frame's progress panes in the program; none in tests), and the screen colour transform of
// the image's embedded profile.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/render/ColorTransform.h"

#include <QRect>

#include <cstdint>
#include <functional>

class QPainter;

namespace Vantor {
class CError;
class CMultiResolutionBitmap;
class CProject;
class IProgressHandler;
} // namespace Vantor

// The text a dialog's picture shows when there is none to show.
inline constexpr int32_t kMessageNoPicture = 10285;
// Writes that text in black, centred across the area, from a quarter of its height down.
void DrawNoPicture(QPainter& painter, QRect area);

using ProgressHandlerSource = std::function<Vantor::CSmartPtr<Vantor::IProgressHandler>()>;

struct SLoadedImage {
    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> bitmap;
    Vantor::CSmartPtr<Vantor::CColorTransform> transform; // null without a profile or when none is needed
};

// The project's image at the index, loaded; false (bitmap null) when there is no such image, the
// load failed (its messages in error) or threw.
bool LoadProjectImage(Vantor::CProject& project, int32_t index, const ProgressHandlerSource& progress,
                      Vantor::CError& error, SLoadedImage& loaded);
