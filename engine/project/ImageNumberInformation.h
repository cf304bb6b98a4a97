// IImageNumberInformation: how a project's flag set turns the image numbers of flag keys into the
// serial numbers of the images, and serial numbers back into images. Every project implements it.
#pragma once

#include "engine/bitmapio/ImageNumber.h"
#include "engine/project/SerialNumber.h"

namespace Vantor {

class CImage;

class IImageNumberInformation {
public:
    // The serial of the image with that number; kNoImageSerial when no image has it.
    virtual CSerialNumber GetImageSerial(const CImageNumber& number) const = 0;
    // The image with that serial, or null.
    virtual CImage* FindImage(CSerialNumber serial) const = 0;
    // Whether a number names no place of the project's grid (flags named after it are dropped when
    // their image has gone).
    virtual bool IsNumberOutsideGrid(const CImageNumber& number) const = 0;

protected:
    ~IImageNumberInformation() = default;
};

} // namespace Vantor
