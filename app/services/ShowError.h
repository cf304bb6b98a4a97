// ShowError: the desktop's one way of showing an engine report. Errors (then, only when there are
// none, warnings) appear in task-modal warning boxes of the user-interface service: with two or more
// a question first names the first one and offers to show them all. With askToContinue and
// warnings only, one box lists every warning and asks whether to go on instead.
//
// Returns false when the report held errors, the user's answer when asked to continue, else true.
// The report is emptied, except without a main window: then nothing is shown, the report stays as
// it is and the result is false.
#pragma once

#include <cstdint>

namespace Vantor {
class CError;
}

inline constexpr int32_t kMessageAskContinueDespiteWarning = 10222;
inline constexpr int32_t kMessageShowAllWarnings = 10276;
inline constexpr int32_t kMessageWarningCaption = 10283;
inline constexpr int32_t kMessageErrorCaption = 10284;
inline constexpr int32_t kMessageShowAllErrors = 10318;

bool ShowError(Vantor::CError* report, bool askToContinue);
