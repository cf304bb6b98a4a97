// What the main frame's image list operations (MainFrameImageList.cpp) need from dialogs that live
// above the frame: the open-images dialog, the stored-size choice, the resulting-image folder
// dialog and the new project document of a crop of the result. The program installs the real
// ones; tests install their own. Without one, the operation that needs it does nothing.
#pragma once

#include "app/dialogs/OpenImagesChoice.h"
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

// The result crop corners a project keeps for a crop of its result (first to fourth corner).
struct SCropCorners {
    bool set = false;
    std::array<Vantor::CDoublePoint, 4> corners{};
};

struct SImageListDialogs {
    // The open-images dialog on the project (only read); false when cancelled.
    std::function<bool(Vantor::CProject& project, const SOpenImagesRequest& request, SOpenImagesChoice& choice)>
        openImages;
    // The folder of the batch cropping results (in: the current one); false when cancelled.
    std::function<bool(std::string& folder)> resultFolder;
    // A new project document of the project: made the active one with its pages built; null when
    // none could be made.
    std::function<IProjectDocument*(Vantor::IProject* project)> newProjectDocument;
    // A file's information without reporting errors (null: the image file libraries'); false when
    // no library recognises the file.
    std::function<bool(const std::string& path, Vantor::CBitmapFileInformation& information)> fileInformation;
};
