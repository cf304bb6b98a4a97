// The desktop's display of a language bundle that cannot be loaded: a task-modal message box.
// Start-up hands it to Vantor::SetLanguageFailureDisplay while the user interface may be used.
#pragma once

#include <string>

void ShowLanguageFailureBox(const std::string& text);
