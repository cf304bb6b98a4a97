// Running a loaded template (Template.h): the image is saved in the template's inner format under a
// name made from the page name, and the page is written from the template beside it.
//
// The variables targetPath, targetFilename and targetExtension come from the page name the user
// chose (a variable a template undefines counts as empty); imageWidthInPixels and
// imageHeightInPixels from the save arguments, imageWidthInDegrees and imageHeightInDegrees from
// their auxiliary image information when there is one; the format's own parameters may add more.
// Pass 0 (includes, dialog) runs first, then the image is saved, then pass 1 writes the page
// and pass 2 acts on it (preview). Every file a run writes lies in the page's folder or below
// (TemplateSite.h).
#pragma once

#include <cstdint>
#include <string>

namespace Vantor {

class CBitmapFileSaveArguments;
class CError;
class CMultiResolutionBitmap;
class CTemplate;
class IProgressNotifier2;

// Progress text of a template save.
inline constexpr int32_t kMessageWritingTemplatePage = 10123;
// The page "%1" could not be written.
inline constexpr int32_t kMessageTemplatePageNotWritten = 10975;

// True when the image was saved, the page written and the passes ran to the end. A refused name or
// a failed image save writes no page; a page that cannot be written leaves the saved image.
bool ExecuteTemplate(const CTemplate& pageTemplate, const CBitmapFileSaveArguments& arguments,
                     CMultiResolutionBitmap& bitmap, CError& errors, IProgressNotifier2* progress);

// The image file ExecuteTemplate would save, from the three name variables alone (a pattern that
// uses other variables may name another file here).
std::string ComputeTemplateOutputFileName(const CTemplate& pageTemplate, const CBitmapFileSaveArguments& arguments);

} // namespace Vantor
