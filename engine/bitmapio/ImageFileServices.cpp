/*
 * Keeps one process-wide pointer to the installed services and forwards template formats through
 * it.
 */
#include "engine/bitmapio/ImageFileServices.h"

#include <atomic>

namespace Vantor {

namespace {

std::atomic<IImageFileServices*> g_services{nullptr};

} // namespace

void SetImageFileServices(IImageFileServices* services)
{
    g_services.store(services);
}

void SetTemplateFormats(const std::vector<const CBitmapFileFormat*>& formats)
{
    // One load serves both the test and the call, so both see the same pointer.
    if (IImageFileServices* services = g_services.load()) services->SetTemplateFormats(formats);
}

} // namespace Vantor
