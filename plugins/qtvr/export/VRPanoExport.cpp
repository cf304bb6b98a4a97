// The plug-in's one export. Parameters 7 (unused) and 12 (a window showing the tiles, which a
// process without a desktop cannot have) are accepted and ignored. The link of the hot spots is
// the setting QUILVANT_QTVR_HOTSPOT_URL of the environment, empty when unset.
#include "plugins/qtvr/PanoramaMovieWriter.h"
#include "plugins/qtvr/WriterResult.h"

#include <cstdlib>
#include <new>

namespace {

std::filesystem::path PathOf(const char* text) { return text ? std::filesystem::path(text) : std::filesystem::path(); }

} // namespace

extern "C" __attribute__((visibility("default"))) int
VRPano_Vantor(const char* image, const char* hotSpotImage, const char* tileMovie, const char* movie, int quality,
              int codec, int /*unused*/, double panRange, double startOffset, int viewWidth, int viewHeight,
              int /*showTiles*/)
{
    try {
        // Hot-spot tracks are not written: a hot-spot image is refused rather than left out silently.
        if (hotSpotImage && *hotSpotImage) return Qtvr::kBadParameter;
        Qtvr::SWriterParameters p;
        p.image = PathOf(image);
        p.tileMovie = PathOf(tileMovie);
        p.movie = PathOf(movie);
        p.quality = quality;
        p.codec = codec;
        p.panRange = panRange;
        p.startOffset = startOffset;
        p.viewWidth = viewWidth;
        p.viewHeight = viewHeight;
        if (const char* url = std::getenv("QUILVANT_QTVR_HOTSPOT_URL")) p.hotSpotUrl = url;
        return Qtvr::WritePanoramaMovie(p);
    } catch (const std::bad_alloc&) {
        return Qtvr::kOutOfMemory;
    } catch (...) {
        return Qtvr::kIoError;
    }
}
