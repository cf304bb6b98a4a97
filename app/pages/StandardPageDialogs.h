// The dialogs the project pages open in the program: the stock lens dialog and the lens creator of
// the lens pages, the new-lens dialog of the run page, the automatic positioning settings and the
// camera position search.
#pragma once

void InstallStandardPageDialogs();
