// What the open-images dialog is given and what it gives back; the project itself is only read.
// The caller applies the choice: closes the windows of the removed images, lays the entries into
// the grid with the rows and makes them the project's images, then opens the new ones when asked.
#pragma once

#include "engine/project/ImageListEntry.h"
#include "engine/project/SerialNumber.h"

#include <string>
#include <vector>

struct SOpenImagesRequest {
    std::string filterText; // the engine's "name|patterns|...||"
    int filterIndex = 1;    // from 1
    std::string folder;     // where the file view starts
};

struct SOpenImagesChoice {
    std::vector<Vantor::CImageListEntry> entries;     // in the order shown; new ones with kNoImageSerial
    std::vector<Vantor::CSerialNumber> removedSerials; // existing images the user removed
    int rows = -1;                                     // the rows field when OK was pressed
    bool openAddedImages = true;                       // open the new images in windows
    int filterIndex = 1;                               // the type chosen last, from 1
};
