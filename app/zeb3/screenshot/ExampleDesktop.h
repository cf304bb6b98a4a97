// The desktop application's main window on the example project examples/path-row, as the screenshot
// programs of a whole desktop start it: no bus hand-over, 1280 x 800 at the screen's corner, shown
// and exposed. Null, with the reason on standard error, when a step fails.
#pragma once

#include <filesystem>

class CDesktopApplication;
class CMainFrame;

CMainFrame* ShowExampleDesktop(CDesktopApplication& application, const std::filesystem::path& source);
