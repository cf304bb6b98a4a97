// The SAX handler that builds a project from a project document.
//
// Depth 0 must be vantorProject (else a parse exception with message 10171). At depth 1 the first
// element must be projectType, which makes the project through the application (an element before
// it adds 10169, a second one 10170; a type the factory refuses stops the parse with its text).
// The project's elements, the autoStitchingOptions and vantorLens children, the image elements with
// their flags are applied at their end tags with range-checked readers; userCustomTags and what it
// holds are skipped; anything else adds warning 10155 (element, project file) and is dropped.
// An image file not found where named is looked for in the project's folder (not a change: the
// project stays unmodified); one found nowhere adds 10315, one that gives no picture 10955.
// At the end of an image, a size that is none of its readable file's sizes is replaced (warning
// 10038; an unreadable file keeps the stored size) and the flag locations' y, counted from the
// bottom in the file, is turned back; an image the grid cannot place is dropped with warning 10771. Numbers are read in the "C" locale; NaN and
// infinities are not numbers (warning 10156), also in flag locations.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/xml/XmlDocumentHandler.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagID.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Vantor {

class CApplication;
class CImage;
class CProject;
class IProject;

class ProjectDocumentHandler : public CXMLDocumentHandler {
public:
    ProjectDocumentHandler(CApplication& application, std::string path, CError& errors);
    ~ProjectDocumentHandler() override;

    void startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes) override;
    void endElement(const std::string& name) override;

    CSmartPtr<IProject> GetResult() const;

    // An empty text is true, otherwise an integer 0 to 1.
    bool GetBoolValue();

private:
    const char* RecogniseElement(const std::string& name, int32_t depth);
    void Apply(const char* element, int32_t depth);
    void ApplyProjectElement(const char* element);
    void ApplyLensElement(const char* element);
    void ApplyImageElement(const char* element);
    void CreateProject();
    CImage& EnsureFinalImage();
    void ResolveImageFileName(CImage& image, bool warn);
    void EndImage();
    // The location's "x,y" into the current location; a part that does not scan keeps its value, one
    // that is NaN or infinite too, with warning 10156.
    void ReadLocation();

    CApplication& m_application;
    std::string m_path;
    CSmartPtr<IProject> m_result;
    CProject* m_project = nullptr;
    CSmartPtr<CImage> m_image; // the image being read
    std::vector<CSmartPtr<CFlagLocation>> m_imageLocations; // the flag locations read for it
    CFlagID m_flagKey;
    double m_x = 0;
    double m_y = 0;
    // The names recognised at depths 1 to 3 (kept by pointer as the open element's name).
    const char* m_parents[4] = {};
    size_t m_skipDepth = 0;
};

} // namespace Vantor
