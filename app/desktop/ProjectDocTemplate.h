// CProjectDocTemplate: the three project templates (107, 110, 111), each making CProjectDoc in a
// CProjectChildFrame. Only 107 takes part in matching files; a file that is open already is
// loaded again into a new document. Opening first closes every window of the main frame; the
// child frame stays hidden until the opener has set the document up. A filter extension set once
// replaces the template's for the next request only (the next save dialog).
#pragma once

#include "app/desktop/DocTemplate.h"
#include "app/desktop/ProjectDoc.h"

#include <optional>

inline constexpr int32_t kTemplateProjectPlain = 111; // plain XML, offered beside the scrambled form
inline constexpr int32_t kTemplateProjectBinary = 110;
inline constexpr int32_t kTemplateProject = 107; // the documents' template: scrambled XML
inline constexpr int32_t kTemplateImage = 108;
inline constexpr int32_t kTemplateHtmlPreview = 109;

class CProjectDocTemplate : public CDocTemplate {
public:
    CProjectDocTemplate(int32_t resourceId, CProjectDoc::FrameAccess frame, Vantor::CApplication& application);

    std::optional<QString> GetDocString(EDocString index) override;
    void SetFilterExtensionOnce(const QString& extension) { m_pendingExtension = extension; }
    EConfidence MatchDocType(const std::string& path, CDocument*& matching) override;
    CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true) override;

protected:
    bool CreateFrame(CDocument& document) override;
    void InitialUpdateFrame(CDocument& document, bool makeVisible) override;

private:
    CProjectDoc::FrameAccess m_frame;
    std::optional<QString> m_pendingExtension;
};
