// The dialogs the project pages open in the program: the stock lens dialog of the lens pages.
// Dialogs that later parts of the desktop add stay empty (their buttons stay disabled).
#pragma once

void InstallStandardPageDialogs();
