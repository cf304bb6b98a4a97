// The run page's new-lens dialog in the program: CDlgNewLens on the project behind INewLensDialog.
#pragma once

#include "app/pages/PageDialogs.h"

#include <memory>

std::unique_ptr<INewLensDialog> MakeNewLensDialog(Vantor::CProject& project, QWidget* parent);
