// The image file libraries as the application object sees them (engine/bitmapio/ImageFileServices.h):
// the program installs them at start-up, before it makes the application object, and from then on
// the output formats of the application's templates reach the libraries here.
//
// The template formats are kept as the application last published them; the records belong to the
// application's template list, which outlives their use.
#pragma once

#include <span>
#include <vector>

namespace Vantor {
class CBitmapFileFormat;
}

namespace Vantor::BitmapIO {

// Installs the libraries' services with the application (engine/project). Main thread, once at
// start-up; installing again changes nothing.
void InstallImageFileServices();

} // namespace Vantor::BitmapIO

namespace Vantor::BitmapIOInternal {

// The template formats last published; empty before the first publication.
std::vector<const CBitmapFileFormat*> GetTemplateFormats();
// The same list in place; it stays readable until the end of the process, also after a newer
// publication.
std::span<const CBitmapFileFormat* const> GetTemplateFormatList();

} // namespace Vantor::BitmapIOInternal
