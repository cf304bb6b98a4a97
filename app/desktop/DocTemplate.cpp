#include "app/desktop/DocTemplate.h"

#include "app/desktop/DocManager.h"
#include "app/desktop/Document.h"
#include "engine/foundation/Messages.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QStringList Fields(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

} // namespace

CDocTemplate::CDocTemplate(int32_t resourceId, DocumentFactory factory)
    : m_resourceId(resourceId), m_factory(std::move(factory))
{
    if (std::string text; Vantor::LoadMessage(text, resourceId)) m_fields = Fields(QString::fromStdString(text));
}

CDocTemplate::CDocTemplate(int32_t resourceId, DocumentFactory factory, const QString& docStrings)
    : m_resourceId(resourceId), m_factory(std::move(factory)), m_fields(Fields(docStrings))
{
}

CDocTemplate::~CDocTemplate() = default;

std::optional<QString> CDocTemplate::GetDocString(EDocString index)
{
    const int i = static_cast<int>(index);
    if (i >= m_fields.size()) return std::nullopt;
    return m_fields[i];
}

CDocTemplate::EConfidence CDocTemplate::MatchDocType(const std::string& path, CDocument*& matching)
{
    matching = nullptr;
    for (const std::unique_ptr<CDocument>& document : m_documents)
        if (document->GetPathName() == path) {
            matching = document.get();
            return yesAlreadyOpen;
        }
    const std::optional<QString> ext = GetDocString(EDocString::FilterExt);
    if (ext && !ext->isEmpty() && QString::fromStdString(path).endsWith(*ext, Qt::CaseInsensitive))
        return yesAttemptNative;
    return yesAttemptForeign;
}

CDocument* CDocTemplate::AddDocument(std::unique_ptr<CDocument> document)
{
    document->m_template = this;
    m_documents.push_back(std::move(document));
    return m_documents.back().get();
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    const auto found = std::find_if(m_documents.begin(), m_documents.end(),
                                    [document](const std::unique_ptr<CDocument>& held) { return held.get() == document; });
    if (found == m_documents.end()) return;
    std::unique_ptr<CDocument> ending = std::move(*found);
    m_documents.erase(found);
}

std::vector<CDocument*> CDocTemplate::GetDocuments() const
{
    std::vector<CDocument*> documents;
    for (const std::unique_ptr<CDocument>& document : m_documents) documents.push_back(document.get());
    return documents;
}

QString CDocTemplate::NextUntitledName()
{
    const QString name = GetDocString(EDocString::DocName).value_or(QString());
    return name + QString::number(++m_untitledCount);
}

bool CDocTemplate::CreateFrame(CDocument&)
{
    return true;
}

void CDocTemplate::InitialUpdateFrame(CDocument&, bool) {}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible)
{
    if (!m_factory) return nullptr;
    std::unique_ptr<CDocument> made = m_factory();
    if (!made) return nullptr;
    CDocument* document = AddDocument(std::move(made));
    if (!CreateFrame(*document)) {
        RemoveDocument(document);
        return nullptr;
    }
    if (path.empty()) {
        document->SetTitle(NextUntitledName());
        if (!document->OnNewDocument()) {
            document->OnCloseDocument();
            return nullptr;
        }
    } else {
        if (!document->OnOpenDocument(path)) {
            document->OnCloseDocument();
            return nullptr;
        }
        document->SetPathName(path);
    }
    InitialUpdateFrame(*document, makeVisible);
    return document;
}
