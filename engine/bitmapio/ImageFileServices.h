// What the application object uses of the image file libraries: publishing the output formats made
// from HTML templates. The image file libraries install their implementation at start-up; until
// one is installed the formats are not published (no template format can be saved).
//
// Install before the application object is made (its constructor publishes the templates), from
// the main thread.
#pragma once

#include <vector>

namespace Vantor {

class CBitmapFileFormat; // a format record of the image file libraries

class IImageFileServices {
public:
    // Replaces the list of output formats the template library offers for saving. The records are
    // owned by the application's template list, which outlives their use.
    virtual void SetTemplateFormats(const std::vector<const CBitmapFileFormat*>& formats) = 0;

protected:
    ~IImageFileServices() = default;
};

// Null uninstalls. The object must live until it is uninstalled or the program ends.
void SetImageFileServices(IImageFileServices* services);

// Forwards to the installed services; does nothing without them.
void SetTemplateFormats(const std::vector<const CBitmapFileFormat*>& formats);

} // namespace Vantor
