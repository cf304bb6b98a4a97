// The ids of the main frame's commands, for the files that map and handle them. The help commands
// (32796, 32800, 32828, 32852, 57669, 57670) are the application's (DesktopApplication.h); Report
// a Problem and Check for Update are kReportProblemCommand and kCheckForUpdateCommand (app/services).
#pragma once

namespace Command {
inline constexpr int kAddImages = 32771;
inline constexpr int kCloseActiveChild = 32772;
inline constexpr int kRemoveActiveImage = 32773;
inline constexpr int kSchedule = 32774;
inline constexpr int kPreviewRun = 32775;
inline constexpr int kStop = 32776;
inline constexpr int kToggleProjectWindow = 32777;
inline constexpr int kNewProject = 32778;
inline constexpr int kCloseProject = 32779;
inline constexpr int kArrangeImageWindows = 32781;
inline constexpr int kAcquire = 32783;
inline constexpr int kSelectSource = 32789;
inline constexpr int kZoomToFitAll = 32790;
inline constexpr int kZoomOutAll = 32791;
inline constexpr int kZoomInAll = 32792;
inline constexpr int kSaveImageAs = 32793;
inline constexpr int kToggleMarkerDropMode = 32794;
inline constexpr int kRotateClockwise = 32795;
inline constexpr int kArrangeByLayout = 32797;
inline constexpr int kSharpen = 32798;
inline constexpr int kSoften = 32799;
inline constexpr int kPreviousGroup = 32803;
inline constexpr int kFirstGroup = 32804;
inline constexpr int kNextGroup = 32805;
inline constexpr int kFullRun = 32806;
inline constexpr int kZoomOut = 32807;
inline constexpr int kZoomIn = 32808;
inline constexpr int kShowAllImages = 32809;
inline constexpr int kRotateCounterclockwise = 32811;
inline constexpr int kNextCommonFlag = 32818;
inline constexpr int kOpenWebPage = 32821;
inline constexpr int kPreferences = 32825;
inline constexpr int kNothing = 32830;
inline constexpr int kHiddenA = 32837;
inline constexpr int kHiddenB = 32839;
inline constexpr int kFileSave = 57603;
inline constexpr int kTileWindows = 57651;
inline constexpr int kViewToolBar = 59392;
inline constexpr int kViewStatusBar = 59393;
} // namespace Command
