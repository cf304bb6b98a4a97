#include "engine/documents/ImageAuxiliaryInformation.h"

#include "engine/bitmapio/TagMap.h"
#include "engine/documents/AuxiliaryImageInformationFile.h"

#include <cstdint>
#include <vector>

namespace Vantor {

namespace {

// Raw bytes, as every EXIF maker note is kept.
constexpr int32_t kMakerNoteType = kTagTypeByte | kTagRepeatable;

} // namespace

std::filesystem::path GetAuxiliaryImageInformationFileName(const std::filesystem::path& imageFile)
{
    std::filesystem::path name = imageFile;
    name += ".xii";
    return name;
}

CSmartPtr<CAuxiliaryImageInformation> ReadImageAuxiliaryInformation(const std::filesystem::path& imageFile,
                                                                    const CTagMap& metadata)
{
    CError fileErrors;
    if (auto information = ReadAuxiliaryImageInformationFile(GetAuxiliaryImageInformationFileName(imageFile),
                                                              fileErrors))
        return information;

    const CTag* makerNote = metadata.GetTag(kTagExifMakerNote);
    if (!makerNote) return nullptr;
    CError makerNoteErrors;
    return ParseAuxiliaryImageInformation(makerNote->GetData(), makerNote->GetSize(), imageFile.string(),
                                          makerNoteErrors);
}

bool SetAuxiliaryImageInformationMakerNote(CTagMap& metadata, const CAuxiliaryImageInformation& information)
{
    CError errors;
    std::vector<uint8_t> document;
    if (!WriteAuxiliaryImageInformationToBuffer(document, information, errors) || errors.HasErrors() ||
        document.empty())
        return false;
    return metadata.SetTag(kTagExifMakerNote, document.data(), document.size(), kMakerNoteType);
}

} // namespace Vantor
