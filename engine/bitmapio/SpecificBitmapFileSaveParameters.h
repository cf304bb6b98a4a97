// CSpecifiCBitmapFileSaveParameters: the base of the parameters that one format needs beyond the
// common save arguments. A library makes them (CBitmapIOLibrary::MakeSaveParameters) and attaches
// them to the save arguments, which hold them by reference count.
#pragma once

#include "engine/foundation/RefCount.h"

namespace Vantor {

class CTemplateVariables;

class CSpecifiCBitmapFileSaveParameters : public CRefCount {
public:
    // Back to the parameters' defaults; the base has none.
    virtual void Reset() {}
    // Gives the HTML template engine the parameters' variables; the base has none.
    virtual void SetTemplateVariables(CTemplateVariables& /*variables*/) {}
};

} // namespace Vantor
