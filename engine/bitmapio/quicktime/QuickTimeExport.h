// The movie export, parent side: the save of the format "mov".
//
// It checks that the movie writer plug-in is there, renders the cylindrical source image from the
// panorama, turns it by 90 degrees and writes it as a BMP file into a private work folder (mode
// 0700, on the scratch disk chosen for its size, named for this run so that a later run removes
// it when this one was killed), then starts the program itself as a child with "-MakeQTVR"
// (MovieChild.h) and waits for it, polling every 100 ms so that the save's stop kills the child;
// the child dies with the parent too. The child's "result N" line is the export's result; a child that ends by a signal or
// without that line counts as -1. The work folder and everything in it go on every path.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>
#include <filesystem>

namespace Vantor {

class CBitmapFileSaveArguments;
class CError;
class CImageNumber;
class CMultiResolutionBitmapView;
class IProgressNotifier2;

// The plug-in cannot be loaded (the loader's reason follows in the same entry).
inline constexpr int32_t kMessageMovieWriterMissing = 10053;
// The export failed; a message with the reason comes with it.
inline constexpr int32_t kMessageMovieFailed = 10109;
// Progress text of the export: "%1" the source image's name.
inline constexpr int32_t kMessageMakingMovie = 10117;
// The private work folder cannot be made (the system's reason in the same entry).
inline constexpr int32_t kMessageMovieNoWorkFolder = 10133;
// Sorenson Video movies: "%1" the source height, above 2047.
inline constexpr int32_t kMessageMovieTooHighForSorenson = 10594;
// Texts of the source image's name: short and long.
inline constexpr int32_t kMessageMovieImageShort = 10326;
inline constexpr int32_t kMessageMovieImageLong = 10325;
// The writer's result "%1" (not 0).
inline constexpr int32_t kMessageMovieWriterResult = 10980;
// The writer could not write the movie file "%1" (the system's reason in the same entry).
inline constexpr int32_t kMessageMovieNotWritten = 10982;
// The child ended without a result (a crash, a kill, or it could not start).
inline constexpr int32_t kMessageMovieWriterNoResult = 10981;
// The save was stopped while the movie was made.
inline constexpr int32_t kMessageMovieCancelled = 10610;

// The tallest source image a Sorenson Video movie takes.
inline constexpr int32_t kMaxSorensonSourceHeight = 2047;

// Writes the movie of the view's bitmap into the arguments' file with their movie parameters
// (CQuickTimeFileSaveParameters; 10109 without them). Origin and size are not used: the movie
// shows the whole panorama. True when the movie was written.
bool SaveQuickTimeVRMovie(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                          IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                          const CImageNumber* imageNumber);

// Whether movies can be made: the movie writer plug-in loads and has its export. False with the
// reason (10053 with the loader's text, or 10109) in errors. The save asks again.
bool CheckQuickTimeVRWriter(CError& errors);

// For tests: the program started as the child instead of the program itself (empty: itself).
void SetMovieChildProgram(const std::filesystem::path& program);

} // namespace Vantor
