// CDocTemplate: makes the documents of one kind and owns them. Its seven document strings come
// from the string resource of its id, separated by new lines (window title, document name,
// new-file name, filter name, filter extension, file type id, file type name); a field the text
// lacks is absent. Templates without a document factory make nothing (their windows come later).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDocument;
class CZebDocManager;

enum class EDocString { WindowTitle, DocName, FileNewName, FilterName, FilterExt, RegFileTypeId, RegFileTypeName };
inline constexpr int kDocStringCount = 7;

class CDocTemplate {
public:
    enum EConfidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative,
                       yesAlreadyOpen };
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;

    // The strings from the resource of the id (none when it is missing).
    CDocTemplate(int32_t resourceId, DocumentFactory factory);
    // The strings as given (tests).
    CDocTemplate(int32_t resourceId, DocumentFactory factory, const QString& docStrings);
    virtual ~CDocTemplate();

    int32_t GetResourceId() const { return m_resourceId; }
    // The field, null when absent.
    virtual std::optional<QString> GetDocString(EDocString index);
    // The fields as the resource gave them (for comparisons).
    const QStringList& GetDocStringFields() const { return m_fields; }

    // How well the template takes the file; matching: the open document of that path, if any.
    virtual EConfidence MatchDocType(const std::string& path, CDocument*& matching);
    // A new document (empty path) or the file's; null when it could not be made or read.
    virtual CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true);
    // Frees the document (OnCloseDocument calls this).
    void RemoveDocument(CDocument* document);
    std::vector<CDocument*> GetDocuments() const;
    CZebDocManager* GetDocManager() const { return m_manager; }
    // The default title of a new document: the document name and a running number.
    QString NextUntitledName();

protected:
    // The document's window (hidden until InitialUpdateFrame); false when none can be made.
    virtual bool CreateFrame(CDocument& document);
    virtual void InitialUpdateFrame(CDocument& document, bool makeVisible);
    CDocument* AddDocument(std::unique_ptr<CDocument> document);

private:
    friend class CZebDocManager;

    int32_t m_resourceId;
    DocumentFactory m_factory;
    QStringList m_fields;
    CZebDocManager* m_manager = nullptr;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    int m_untitledCount = 0;
};
