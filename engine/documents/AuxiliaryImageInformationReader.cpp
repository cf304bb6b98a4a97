// Reading of auxiliary image information documents from a file or from memory.
#include "engine/documents/AuxiliaryImageInformationDocumentHandler.h"
#include "engine/documents/AuxiliaryImageInformationFile.h"
#include "engine/foundation/xml/XmlDocumentHandler.h"

#include <cmath>
#include <fstream>
#include <streambuf>
#include <string>

namespace Vantor {

namespace {

constexpr int32_t kCannotOpen = 10591;
constexpr int32_t kUnusableValues = 10592;

// A read-only stream buffer over bytes held elsewhere.
class CMemoryStreamBuffer : public std::streambuf {
public:
    // The bytes are not copied, so they must outlive the buffer.
    CMemoryStreamBuffer(const void* bytes, size_t length)
    {
        // setg takes non-const pointers, hence the cast. Only a get area is set up, so nothing is
        // written through it, and the inherited underflow reports the end after the last byte.
        char* begin = const_cast<char*>(static_cast<const char*>(bytes));
        setg(begin, begin, begin + length);
    }
};

CSmartPtr<CAuxiliaryImageInformation> ReadDocument(std::istream& stream, const std::string& name, CError& error)
{
    using Handler = AuxiliaryImageInformationDocumentHandler;
    Handler handler(name, error);
    // A stopped parse ends here, before any half-filled values are looked at. Errors that do not
    // stop it, such as a second position element, leave the result usable.
    if (!ParseXmlDocument(stream, handler)) return nullptr;

    // A copy, because the handler gives only const access and the missing left edges are filled in
    // below.
    Handler::CCornerValues v = handler.GetCornerValues();
    // A full circle written from 0 may leave out its left edge.
    if (std::isnan(v[Handler::kBottomLeftX]) && v[Handler::kBottomRightX] == 360) v[Handler::kBottomLeftX] = 0;
    // Each left corner is judged by its own right corner. A document with only right 360, bottom
    // -90 and top 90 has both right corners at 360, so both left ones become 0 and the extent is 0
    // to 360.
    if (std::isnan(v[Handler::kTopLeftX]) && v[Handler::kTopRightX] == 360) v[Handler::kTopLeftX] = 0;

    // Comparisons with a missing (NaN) value are false, so this also requires every value.
    const bool usable = v[Handler::kBottomRightX] > v[Handler::kBottomLeftX] &&
                        v[Handler::kTopRightX] > v[Handler::kTopLeftX] &&
                        v[Handler::kTopLeftY] > v[Handler::kBottomLeftY] &&
                        v[Handler::kTopRightY] > v[Handler::kBottomRightY];
    // The comparisons are strict, so an extent without width or height, such as left and right
    // both 10, is refused as well.
    if (!usable) {
        error.AddErrorFormatted(kUnusableValues, name);
        return nullptr;
    }

    // The file's bottom corners are the quadrilateral's top ones.
    const CQuadrilateral extent = {{v[Handler::kBottomLeftX], v[Handler::kBottomLeftY]},
                                   {v[Handler::kBottomRightX], v[Handler::kBottomRightY]},
                                   {v[Handler::kTopLeftX], v[Handler::kTopLeftY]},
                                   {v[Handler::kTopRightX], v[Handler::kTopRightY]}};
    return MakeCounted<CAuxiliaryImageInformation>(extent, handler.GetProjectionKind());
}

} // namespace

CSmartPtr<CAuxiliaryImageInformation> ReadAuxiliaryImageInformationFile(const std::filesystem::path& fileName,
                                                                        CError& error)
{
    // Binary mode passes the bytes to the XML parser unchanged by line-end translation.
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        error.AddErrorFormatted(kCannotOpen, fileName.string());
        return nullptr;
    }
    return ReadDocument(file, fileName.string(), error);
}

CSmartPtr<CAuxiliaryImageInformation> ParseAuxiliaryImageInformation(const void* bytes, size_t length,
                                                                     std::string_view name, CError& error)
{
    if (!bytes || length == 0) return nullptr;
    // The stream only points to this buffer, so the buffer is declared first and is destroyed
    // last.
    CMemoryStreamBuffer buffer(bytes, length);
    std::istream stream(&buffer);
    return ReadDocument(stream, std::string(name), error);
}

} // namespace Vantor
