/*
 * Fetches a project image's bitmap together with the colour transform that its embedded profile
 * needs on the screen, and draws the substitute text for a picture that has no bitmap. The two
 * functions share no state.
 */
#include "app/dialogs/ProjectImageLoad.h"

#include "app/services/DlgOptOutMessage.h"
#include "engine/bitmapio/Tag.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/render/DisplayColorTransforms.h"

#include <QPainter>

#include <exception>

void DrawNoPicture(QPainter& painter, QRect area)
{
    // The same integer quarter is added to the top and taken from the height, so the rectangle
    // still ends at the area's bottom: a height of 103 gives an offset of 25 and a height of 78.
    const QRect text(area.left(), area.top() + area.height() / 4, area.width(), area.height() - area.height() / 4);
    painter.setPen(Qt::black);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, LoadResourceString(kMessageNoPicture));
}

bool LoadProjectImage(Vantor::CProject& project, int32_t index, const ProgressHandlerSource& progress,
                      Vantor::CError& error, SLoadedImage& loaded)
{
    // Cleared before the first return, so that a failure leaves nothing of an earlier load in the
    // caller's structure.
    loaded = {};
    Vantor::CImage* image = project.GetImage(index);
    if (!image) return false;
    // The smart pointer stays here until the function ends because the notifier is given only the
    // raw pointer. An empty source gives a null handler.
    const Vantor::CSmartPtr<Vantor::IProgressHandler> handler = progress ? progress() : nullptr;
    Vantor::CProgressNotifier notifier(&project, handler.Get(), "");
    try {
        loaded.bitmap = image->GetBitmap(&notifier, error);
    } catch (const std::exception&) {
        // The exception's text is dropped; the caller learns of it only through the result false.
        loaded.bitmap = nullptr;
    }
    if (!loaded.bitmap) return false;
    const Vantor::CBitmapFileInformation information = image->GetFileInformation();
    if (const Vantor::CTag* tag = information.metadata.GetTag(Vantor::kTagIccProfile)) {
        // The kind is read from the loaded bitmap, so the transform can only be chosen after the
        // load has succeeded.
        const bool grey = Vantor::IsGrayPixelKind(loaded.bitmap->GetPixelKind());
        loaded.transform = Vantor::GetColorTransformForScreen(grey, tag->GetBytes());
    }
    return true;
}
