// CHtmlPreviewDocTemplate: the template of the HTML preview window (109): a CHtmlPreviewDoc in a
// CHtmlPreviewChildFrame of the main frame's MDI area, hidden until the main frame shows it. The
// frame's browser control comes from the factory; when it makes none, no document opens. The
// preview never opens files by name.
#pragma once

#include "app/desktop/DocTemplate.h"
#include "app/desktop/HtmlBrowser.h"

class CMainFrame;

class CHtmlPreviewDocTemplate : public CDocTemplate {
public:
    using FrameAccess = std::function<CMainFrame*()>;

    CHtmlPreviewDocTemplate(FrameAccess frame, HtmlBrowserFactory browsers);

    EConfidence MatchDocType(const std::string& path, CDocument*& matching) override;

protected:
    bool CreateFrame(CDocument& document) override;

private:
    FrameAccess m_frame;
    HtmlBrowserFactory m_browsers;
};
