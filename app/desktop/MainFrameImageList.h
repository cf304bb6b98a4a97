// What the main frame's image list operations (MainFrameImageList.cpp) need from dialogs that live
// above the frame: the open-images dialog, the stored-size choice, the resulting-image folder
// dialog and the new project document of a crop of the result. The program installs the real
// ones; tests install their own. Without one, the operation that needs it does nothing.
#pragma once

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/SerialNumber.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IProjectDocument;

namespace Vantor {
class CProject;
class IProject;
} // namespace Vantor

// The open-images dialog: in, the project, its image list, the filter and the folder to start in;
// out (on OK), the edited list, the serials of the images the user removed, the row count, whether
// the added images open in windows and the filter last chosen.
struct SOpenImagesChoice {
    std::string filter;
    int32_t filterIndex = 0;
    std::string folder;
    std::vector<Vantor::CImageListEntry> entries;
    std::vector<Vantor::CSerialNumber> removed;
    int32_t rows = 0;
    bool openAdded = true;
};

// The result crop corners a project keeps for a crop of its result (first to fourth corner).
struct SCropCorners {
    bool set = false;
    std::array<Vantor::CDoublePoint, 4> corners{};
};

struct SImageListDialogs {
    // False when cancelled.
    std::function<bool(Vantor::CProject& project, SOpenImagesChoice& choice)> openImages;
    // The folder of the batch cropping results (in: the current one); false when cancelled.
    std::function<bool(std::string& folder)> resultFolder;
    // A new project document of the project: made the active one with its pages built; null when
    // none could be made.
    std::function<IProjectDocument*(Vantor::IProject* project)> newProjectDocument;
    // A file's information without reporting errors (null: the image file libraries'); false when
    // no library recognises the file.
    std::function<bool(const std::string& path, Vantor::CBitmapFileInformation& information)> fileInformation;
};
