// CQuickTimeFileSaveParameters: the save parameters of the format "mov": one movie options block
// carried from the save arguments to the movie export. Made from the save arguments: the source
// image takes the picture's size, and the pan angle and vertical limits come from the picture's
// placement in degrees when the arguments carry one, else from a full turn of square pixels.
//
// Ending, the block becomes the process-wide movie defaults (CQuickTimeVROptions).
#pragma once

#include "engine/bitmapio/QuickTimeVROptions.h"
#include "engine/bitmapio/SpecificBitmapFileSaveParameters.h"

namespace Vantor {

class CBitmapFileSaveArguments;

class CQuickTimeFileSaveParameters : public CSpecifiCBitmapFileSaveParameters {
public:
    explicit CQuickTimeFileSaveParameters(const CBitmapFileSaveArguments& arguments);

    // The block; dialogs copy it in and out whole.
    CQuickTimeVROptions& GetOptions() { return m_options; }
    const CQuickTimeVROptions& GetOptions() const { return m_options; }

    // An HTML page is given the four movie sizes: "movViewWidth", "movViewHeight",
    // "movImageWidth" and "movImageHeight".
    void SetTemplateVariables(CTemplateVariables& variables) override;

private:
    CQuickTimeVROptions m_options;
};

} // namespace Vantor
