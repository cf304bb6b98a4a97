// Command ids that more than one kind of window handles: printing (project and image windows) and
// the crop of the result (the run page, the result window and the frame).
#pragma once

inline constexpr int kCommandCropResult = 32829;
inline constexpr int kCommandFilePrint = 57607;
inline constexpr int kCommandFilePrintDirect = 57608;
inline constexpr int kCommandFilePrintPreview = 57609;
