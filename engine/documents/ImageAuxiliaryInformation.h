// Where an image's auxiliary information travels with it: the ".xii" file beside the image file
// (its full name with ".xii" added) and the EXIF maker note of its metadata.
//
// Reading prefers the file and falls back to the maker note when the file yields nothing. Both
// steps report into private reports: a missing or foreign maker note is the common case, not an
// error of the image.
#pragma once

#include "engine/project/AuxiliaryImageInformation.h"

#include <filesystem>

namespace Vantor {

class CTagMap;

// The image file's full name followed by ".xii".
std::filesystem::path GetAuxiliaryImageInformationFileName(const std::filesystem::path& imageFile);

// The information of the ".xii" file of the image, else that of the EXIF maker note of its
// metadata; null when neither holds usable information.
CSmartPtr<CAuxiliaryImageInformation> ReadImageAuxiliaryInformation(const std::filesystem::path& imageFile,
                                                                    const CTagMap& metadata);

// Stores the information's document as the EXIF maker note (raw bytes). False, with the metadata
// unchanged, when the document could not be written.
bool SetAuxiliaryImageInformationMakerNote(CTagMap& metadata, const CAuxiliaryImageInformation& information);

} // namespace Vantor
