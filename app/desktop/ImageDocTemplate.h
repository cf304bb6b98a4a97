// CImageDocTemplate: the template of the image windows (108): CImageDoc in a CImageChildFrame of
// the main frame's MDI area, hidden until the document shows it. Image windows never open files
// by name. MakeImageWindowFactory gives the frame's window management a new document of it.
#pragma once

#include "app/desktop/DocTemplate.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageWindow.h"

class CImageDocTemplate : public CDocTemplate {
public:
    CImageDocTemplate(CImageDoc::FrameAccess frame, Vantor::CApplication& application);

    EConfidence MatchDocType(const std::string& path, CDocument*& matching) override;

protected:
    bool CreateFrame(CDocument& document) override;
    void InitialUpdateFrame(CDocument& document, bool makeVisible) override;

private:
    CImageDoc::FrameAccess m_frame;
};

// A new document of the template (null when none could be made, e.g. without a main frame).
ImageWindowFactory MakeImageWindowFactory(CDocTemplate& imageTemplate);
