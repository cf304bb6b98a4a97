// The document formats as the application object sees them (engine/project/ProjectFileServices.h):
// the program installs them at start-up, before it makes the application object.
//
// Projects, stock lens files and the auxiliary information of images are read and written here,
// and the output formats of HTML templates are made (templates/TemplateFormats.h).
#pragma once

namespace Vantor::Documents {

// Main thread, once at start-up; installing again changes nothing.
void InstallDocumentFileServices();

} // namespace Vantor::Documents
