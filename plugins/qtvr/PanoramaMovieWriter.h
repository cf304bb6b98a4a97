// Writes a cylindrical VR panorama movie from a panorama BMP whose columns run down the image
// (the panorama turned by 90 degrees). The image is cut into 24 bands (tiles; the last H mod 24
// rows are dropped), compressed into a plain tile movie (the caller's work file, left behind),
// and the VR movie is written with its movie resource before its one 'mdat': a VR track, a
// panorama track and the disabled image track of the tiles, each linked by track references.
// The movie is first written to a new hidden file beside it and takes its name only when
// complete, so a failure leaves no partial movie and touches no other file.
#pragma once

#include <filesystem>
#include <string>

namespace Qtvr {

struct SWriterParameters {
    std::filesystem::path image;     // the panorama BMP (24 bits)
    std::filesystem::path tileMovie; // the tile movie to write
    std::filesystem::path movie;     // the VR movie to write
    int quality = 4;                 // 1 minimum .. 6 lossless; others 4 (high)
    int codec = 0;                   // 1 Cinepak, 2 Photo JPEG, others Sorenson Video
    double panRange = 360;           // degrees, clamped to 0..360
    double startOffset = 0;          // the default pan is panRange - startOffset, at most the range
    int viewWidth = 0, viewHeight = 0; // the VR and panorama tracks' size
    std::string hotSpotUrl;          // the link of every hot spot
};

// 0, or a writer result (WriterResult.h). Checks the image and the codec's limits before it
// writes any file: fewer than 24 rows gives kBadParameter, a tile the codec refuses kCodecError.
int WritePanoramaMovie(const SWriterParameters& parameters);

} // namespace Qtvr
