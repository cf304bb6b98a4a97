// CAuxiliaryImageInformation lives with the image file libraries, whose save arguments carry it
// (the movie parameters read its extent); the project's code names it here.
#pragma once

#include "engine/bitmapio/AuxiliaryImageInformation.h"
