#include "app/batch/ResultSave.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/foundation/ProgressNotifier.h"

bool SaveResultImage(Vantor::CImage& result, const Vantor::CStandardBitmapFileSaveArguments& save,
                     Vantor::ITaskTermination* termination, Vantor::IProgressHandler* handler, Vantor::CError& report)
{
    Vantor::CBitmapFileSaveArguments arguments;
    result.GetSaveArguments(arguments);
    save.ApplyTo(arguments);
    bool keptFile = false;
    Vantor::CProgressNotifier notifier(termination, handler, "");
    return result.SaveBitmap(&notifier, arguments, report, keptFile);
}
