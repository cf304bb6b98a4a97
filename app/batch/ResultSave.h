// SaveResultImage: the save of a run's result image that the batch run and the automation service
// share. The image's own save arguments with the save options applied on top; progress goes to
// the handler, and the termination can stop the save. True when the file was saved; otherwise the
// report may hold nothing, and the caller says why.
#pragma once

#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/Task.h"
#include "engine/project/Image.h"

bool SaveResultImage(Vantor::CImage& result, const Vantor::CStandardBitmapFileSaveArguments& save,
                     Vantor::ITaskTermination* termination, Vantor::IProgressHandler* handler, Vantor::CError& report);
