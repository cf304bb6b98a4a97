// A scanned page put together from the frames a scanner sends: 8-bit grey rows for grey pages
// (1-bit line art becomes 0 for black and 255 for white), 24-bit RGB rows for colour pages, the
// three frames of a three-pass scan joined into one; padding past each line's pixels dropped.
//
// A page of more than 8 bits a sample is read to its end but keeps no pixels: it is marked deep
// (the caller rejects it). The size a frame announces passes the bitmap size limits (messages
// 10212, 10213) before any memory is taken; bytes past the announced lines, or past the height
// limit of a frame of unknown height, end the page with message 11203 or 11204.
#pragma once

#include "platform/scanner/Scanner.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Vantor {

class CError;

inline constexpr int32_t kMessageScannerFailed = 11202;
inline constexpr int32_t kMessageScanPastAnnouncedLines = 11203;
inline constexpr int32_t kMessageScanPastHeightLimit = 11204;

struct SScannedPage {
    int32_t width = 0;
    int32_t height = 0;
    bool grey = true;
    bool deep = false;            // more than 8 bits a sample: no pixels kept
    std::vector<uint8_t> pixels;  // top-down rows of width (grey) or 3 * width (RGB) bytes
};

// Message 11202 with the library's text of the status.
void AddScannerStatus(CError& errors, int32_t status);

class CScannedPageBuilder {
public:
    // False, with the reason in errors, when the frame cannot be taken (its size, its format, or a
    // frame that does not fit the page's earlier frames).
    bool BeginFrame(const Platform::SScanFrame& frame, CError& errors);
    // The bytes that came next; false, with the message in errors, when they run past the page's
    // end (what fitted is kept and the page is complete).
    bool Add(std::span<const uint8_t> bytes, CError& errors);
    // The frame came to its end: the page keeps the lines every frame filled; a last frame (the
    // frame said so) finishes the page.
    void EndFrame();
    bool IsPageComplete() const { return m_complete; }
    // The fraction of the current frame read, 0 when its length is not known.
    double GetFrameFraction() const;

    // The page (complete lines only); the builder is empty afterwards.
    SScannedPage TakePage();

private:
    void AddLine(std::span<const uint8_t> line);

    SScannedPage m_page;
    Platform::SScanFrame m_frame;
    int32_t m_line = 0;              // of the current frame
    int32_t m_maximumLines = 0;      // the current frame's end
    std::vector<uint8_t> m_partial;  // a line not yet whole
    bool m_complete = false;
    bool m_firstFrame = true;
};

} // namespace Vantor
