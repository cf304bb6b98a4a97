#include "engine/bitmapio/scanner/ScannedPage.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"

#include <algorithm>

namespace Vantor {

namespace {

int32_t SamplesPerPixel(int32_t format)
{
    return format == Platform::kFrameRGB ? 3 : 1;
}

bool IsColourFrame(int32_t format)
{
    return format == Platform::kFrameRed || format == Platform::kFrameGreen || format == Platform::kFrameBlue;
}

} // namespace

void AddScannerStatus(CError& errors, int32_t status)
{
    errors.AddErrorFormatted(kMessageScannerFailed, Platform::ScanStatusText(status));
}

bool CScannedPageBuilder::BeginFrame(const Platform::SScanFrame& frame, CError& errors)
{
    const bool known = frame.format == Platform::kFrameGrey || frame.format == Platform::kFrameRGB ||
                       IsColourFrame(frame.format);
    const uint64_t lineBits = uint64_t(std::max(frame.pixelsPerLine, 0)) * uint64_t(SamplesPerPixel(frame.format)) *
                              uint64_t(std::max(frame.depth, 0));
    if (!known || (frame.depth != 1 && frame.depth != 8 && frame.depth != 16) || frame.pixelsPerLine <= 0 ||
        frame.lines < -1 || uint64_t(frame.bytesPerLine) < (lineBits + 7) / 8) {
        AddScannerStatus(errors, Platform::kScanUnsupported);
        return false;
    }
    const bool first = m_page.width == 0; // no frame taken yet
    if (!first && (frame.pixelsPerLine != m_page.width || !IsColourFrame(frame.format) || m_page.grey ||
                   (frame.depth > 8) != m_page.deep)) {
        AddScannerStatus(errors, Platform::kScanUnsupported);
        return false;
    }
    m_frame = frame;
    m_line = 0;
    m_partial.clear();
    m_firstFrame = first;
    if (!first) {
        m_maximumLines = m_page.height;
        return true;
    }

    m_page.width = frame.pixelsPerLine;
    m_page.grey = frame.format == Platform::kFrameGrey;
    m_page.deep = frame.depth > 8;
    const SBitmapSizeLimits limits = GetBitmapSizeLimits();
    if (uint32_t(frame.pixelsPerLine) > limits.maximumWidth ||
        (frame.lines > 0 && uint32_t(frame.lines) > limits.maximumHeight)) {
        errors.AddErrorFormatted(kMessageBitmapTooLarge, limits.maximumWidth, limits.maximumHeight);
        return false;
    }
    if (frame.lines > 0 && uint64_t(frame.pixelsPerLine) * uint64_t(frame.lines) > limits.maximumPixelCount) {
        errors.AddErrorFormatted(kMessageBitmapTooManyPixels, limits.maximumPixelCount);
        return false;
    }
    const uint64_t linesWithinPixels = limits.maximumPixelCount / uint64_t(frame.pixelsPerLine);
    m_maximumLines = frame.lines >= 0 ? frame.lines
                                      : int32_t(std::min<uint64_t>(limits.maximumHeight, linesWithinPixels));
    m_page.height = frame.lines >= 0 ? frame.lines : 0;
    if (!m_page.deep)
        m_page.pixels.assign(size_t(m_page.width) * (m_page.grey ? 1 : 3) * size_t(m_page.height), 0);
    return true;
}

bool CScannedPageBuilder::Add(std::span<const uint8_t> bytes, CError& errors)
{
    const size_t lineBytes = size_t(m_frame.bytesPerLine);
    while (!bytes.empty()) {
        if (m_line >= m_maximumLines) {
            if (m_frame.lines < 0 && m_firstFrame)
                errors.AddErrorFormatted(kMessageScanPastHeightLimit, m_maximumLines);
            else
                errors.AddErrorFormatted(kMessageScanPastAnnouncedLines, m_maximumLines);
            m_partial.clear();
            return false;
        }
        if (m_partial.empty() && bytes.size() >= lineBytes) {
            AddLine(bytes.first(lineBytes));
            bytes = bytes.subspan(lineBytes);
            continue;
        }
        const size_t take = std::min(lineBytes - m_partial.size(), bytes.size());
        m_partial.insert(m_partial.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(take));
        bytes = bytes.subspan(take);
        if (m_partial.size() == lineBytes) {
            AddLine(m_partial);
            m_partial.clear();
        }
    }
    return true;
}

void CScannedPageBuilder::AddLine(std::span<const uint8_t> line)
{
    const int32_t row = m_line++;
    if (m_page.deep) return;
    const size_t channels = m_page.grey ? 1 : 3;
    const size_t rowBytes = size_t(m_page.width) * channels;
    if (row >= m_page.height) { // a frame of unknown length grows the page
        m_page.pixels.resize(m_page.pixels.size() + rowBytes, 0);
        m_page.height = row + 1;
    }
    uint8_t* out = m_page.pixels.data() + size_t(row) * rowBytes;
    const size_t samples = size_t(m_page.width) * size_t(SamplesPerPixel(m_frame.format));
    size_t offset = 0, step = 1;
    if (IsColourFrame(m_frame.format)) {
        offset = size_t(m_frame.format - Platform::kFrameRed);
        step = 3;
    }
    if (m_frame.depth == 8) {
        for (size_t i = 0; i < samples; ++i) out[offset + i * step] = line[i];
    } else { // 1 bit, highest first: line art is black on 1, a colour sample full on 1
        const uint8_t on = m_page.grey ? 0 : 255, off = m_page.grey ? 255 : 0;
        for (size_t i = 0; i < samples; ++i)
            out[offset + i * step] = (line[i >> 3] >> (7 - (i & 7))) & 1 ? on : off;
    }
}

void CScannedPageBuilder::EndFrame()
{
    m_partial.clear();
    // A frame that ended early leaves the page the lines it filled.
    if (m_line < m_page.height) m_page.height = m_line;
    if (m_frame.lastFrame) m_complete = true;
}

double CScannedPageBuilder::GetFrameFraction() const
{
    return m_frame.lines > 0 ? std::min(1.0, double(m_line) / double(m_frame.lines)) : 0.0;
}

SScannedPage CScannedPageBuilder::TakePage()
{
    SScannedPage page = std::move(m_page);
    if (!page.deep) page.pixels.resize(size_t(page.width) * (page.grey ? 1 : 3) * size_t(page.height));
    *this = CScannedPageBuilder();
    return page;
}

} // namespace Vantor
