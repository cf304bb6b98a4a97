// CImageListEntry: the record by which a list of images is handed to a project and read back: the
// file, the image number, the serial of an existing image of the project (kNoImageSerial asks for a
// new image) and, for a new image, its original size (0 when unknown).
#pragma once

#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/files/PathName.h"
#include "engine/project/SerialNumber.h"

#include <cstdint>
#include <string_view>

namespace Vantor {

struct CImageListEntry {
    CImageListEntry() = default;
    CImageListEntry(std::string_view path, const CImageNumber& number, CSerialNumber serial)
        : filePath(path), imageNumber(number), serial(serial)
    {
    }

    CPathName filePath;
    CImageNumber imageNumber;
    CSerialNumber serial;
    int32_t originalWidth = 0;
    int32_t originalHeight = 0;
};

} // namespace Vantor
