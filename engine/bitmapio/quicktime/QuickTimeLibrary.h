// CBitmapIOQuickTimeLibrary: the write-only library of QuickTime VR movies, format "mov",
// registered as "QT" with priority 0. Its save is the movie export (QuickTimeExport.h); its
// parameters are CQuickTimeFileSaveParameters.
//
// Checking the parameters (before a save dialog's save) is the desktop's: it installs an editor
// that shows the movie options; without one the parameters pass as they are.
#pragma once

#include "engine/bitmapio/BitmapIOLibrary.h"

#include <functional>

namespace Vantor {

// Save filter entry of the format.
inline constexpr uint32_t kMessageMovieSaveFilter = 10262;

// Shows the movie options of the arguments' parameters; true when they are to be used.
using QuickTimeSaveParametersEditor = std::function<bool(CBitmapFileSaveArguments& arguments)>;
// Installs the editor (empty: none) and returns the previous one. Main thread, before saves run.
QuickTimeSaveParametersEditor SetQuickTimeSaveParametersEditor(QuickTimeSaveParametersEditor editor);

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CBitmapIOQuickTimeLibrary final : public CBitmapIOLibrary {
public:
    const char* GetName() const override { return "QT"; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override;
    bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information,
                            CError& errors) override;
    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& fileName, CIntPoint wantedSize,
                                           IProgressNotifier2* progress, const CBitmapFileInformation& information,
                                           CTileMemoryManager* manager, int32_t creationFlags,
                                           CError& errors) override;
    // True for the format "mov" (any case).
    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override;
    // Attaches new movie parameters made from the arguments, replacing any attached before.
    void MakeSaveParameters(CBitmapFileSaveArguments& arguments) override;
    // The installed editor's answer; true without one.
    bool CheckSaveParameters(CBitmapFileSaveArguments& arguments) override;
    bool Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
              IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
              const CImageNumber* imageNumber) override;
};

CSmartPtr<CBitmapIOLibrary> GetQuickTimeLibrary();

} // namespace Vantor::BitmapIOInternal
