/*
 * Wraps a libtiff handle around a file descriptor that this class owns, so that reading, writing,
 * seeking and error reports pass through its own callbacks. Writes from libtiff go to m_runs,
 * which holds them back for a while. Paths that read the descriptor flush the runs first, and size
 * queries take their end into account. Write failures are recorded when they happen and decide the
 * result of Close, so a writer must check Close before it counts the file as saved.
 */
#include "engine/bitmapio/tiff/TiffFile.h"

#include "engine/bitmapio/RegularFile.h"
#include "engine/foundation/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Vantor::BitmapIOInternal {

namespace {

// libtiff's process-wide handlers print to stderr; every file has its own, so those stay silent.
void SilenceGlobalHandlers()
{
    // The handlers belong to the whole process, and files may be opened on several threads, so
    // they are replaced exactly once.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// Frees the options however Open ends; libtiff needs them only during the opening call.
struct SOpenOptions {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    ~SOpenOptions() { TIFFOpenOptionsFree(options); }
};

} // namespace

bool CTiffFile::Open(const std::string& fileName, const char* mode)
{
    Close();
    // Cleared after Close, because closing a previous file may itself have recorded an error.
    m_systemError = 0;
    if (mode[0] == 'r') {
        CError dropped;
        // With errno cleared first, a refusal that sets no system error is reported as EINVAL and
        // not as some stale code.
        errno = 0;
        CUniqueFd fd = OpenRegularFileForReading(fileName, dropped);
        if (!fd) {
            m_systemError = errno ? errno : EINVAL;
            return false;
        }
        return Open(std::move(fd), fileName, mode);
    }
    // Opened for reading as well as writing, since ReadProc and ReadBytes also serve a file being
    // written. O_TRUNC discards existing content at once.
    CUniqueFd fd(::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) {
        m_systemError = errno;
        return false;
    }
    return Open(std::move(fd), fileName, mode);
}

bool CTiffFile::Open(CUniqueFd descriptor, const std::string& fileName, const char* mode)
{
    Close();
    SilenceGlobalHandlers();
    CCallGuard guard(*this);
    m_fd = std::move(descriptor);
    m_fileName = fileName;
    m_writing = mode[0] != 'r';
    // Starts at the descriptor's current offset, or at 0 if it cannot seek. From here on the
    // position is kept in m_position.
    const off_t position = m_fd ? ::lseek(m_fd.Get(), 0, SEEK_CUR) : 0;
    m_position = position > 0 ? uint64_t(position) : 0;
    // The runs must start before the open call below, as libtiff writes the header of a new file
    // while opening it.
    if (m_writing && m_fd) m_runs.Start(m_fd.Get(), kRunBufferBytes);
    m_writeFailed = false;
    m_lastMessage.clear();
    SOpenOptions options;
    // libtiff keeps this pointer for its messages, and the client handle below is the same
    // pointer, so the object must stay at its address while the file is open.
    TIFFOpenOptionsSetErrorHandlerExtR(options.options, &CTiffFile::ErrorHandler, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.options, &CTiffFile::WarningHandler, this);
    m_tiff = TIFFClientOpenExt(fileName.c_str(), mode, this, &CTiffFile::ReadProc, &CTiffFile::WriteProc,
                               &CTiffFile::SeekProc, &CTiffFile::CloseProc, &CTiffFile::SizeProc,
                               &CTiffFile::MapProc, &CTiffFile::UnmapProc, options.options);
    if (!m_tiff) {
        m_fd.Reset();
        return false;
    }
    return true;
}

// The order is fixed: libtiff flushes and closes, the runs stop, then the descriptor is synced and
// closed. Each step can still produce data or errors for the next. The result is false only for a
// file opened for writing.
bool CTiffFile::Close()
{
    CCallGuard guard(*this);
    // Closing twice is harmless: with nothing open the answer is true.
    if (!m_tiff && !m_fd) return true;
    bool written = true;
    if (m_tiff) {
        // TIFFClose returns nothing, so an explicit flush is needed to learn whether the last data
        // and directory were written.
        if (m_writing) written = TIFFFlush(m_tiff) == 1;
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    if (const int error = m_runs.Stop()) RecordWriteFailure(error);
    // EINVAL means the descriptor does not support syncing, which is not a lost write.
    if (m_writing && m_fd && ::fsync(m_fd.Get()) != 0 && errno != EINVAL) RecordWriteFailure(errno);
    if (!m_fd.Close() && m_writing) RecordWriteFailure(errno);
    const bool ok = !m_writing || (written && !m_writeFailed);
    m_writing = false;
    return ok;
}

const TIFFField* CTiffFile::FindField(uint32_t tag, TIFFDataType type)
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFFindField(m_tiff, tag, type) : nullptr;
}

bool CTiffFile::CheckpointDirectory()
{
    CCallGuard guard(*this);
    return m_tiff && TIFFCheckpointDirectory(m_tiff) == 1;
}

// With no file open, size and count queries give 0, while the strip and tile transfers give -1,
// libtiff's own error value.
tmsize_t CTiffFile::ScanlineSize()
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFScanlineSize(m_tiff) : 0;
}

tmsize_t CTiffFile::StripSize()
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFStripSize(m_tiff) : 0;
}

uint32_t CTiffFile::NumberOfStrips()
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFNumberOfStrips(m_tiff) : 0;
}

tmsize_t CTiffFile::ReadEncodedStrip(uint32_t strip, void* buffer, tmsize_t size)
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFReadEncodedStrip(m_tiff, strip, buffer, size) : -1;
}

// row must be the first row of a strip, and raster needs room for a whole strip of 32-bit pixels.
bool CTiffFile::ReadRGBAStrip(uint32_t row, uint32_t* raster)
{
    CCallGuard guard(*this);
    return m_tiff && TIFFReadRGBAStripExt(m_tiff, row, raster, 1) == 1; // stop at a damaged strip
}

tmsize_t CTiffFile::WriteEncodedStrip(uint32_t strip, void* data, tmsize_t size)
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFWriteEncodedStrip(m_tiff, strip, data, size) : -1;
}

bool CTiffFile::IsTiled()
{
    CCallGuard guard(*this);
    return m_tiff && TIFFIsTiled(m_tiff);
}

tmsize_t CTiffFile::TileSize()
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFTileSize(m_tiff) : 0;
}

tmsize_t CTiffFile::TileRowSize()
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFTileRowSize(m_tiff) : 0;
}

uint32_t CTiffFile::NumberOfTiles()
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFNumberOfTiles(m_tiff) : 0;
}

tmsize_t CTiffFile::ReadEncodedTile(uint32_t tile, void* buffer, tmsize_t size)
{
    CCallGuard guard(*this);
    return m_tiff ? TIFFReadEncodedTile(m_tiff, tile, buffer, size) : -1;
}

// x and y must be the top left corner of a tile. The final 1 stops at a damaged tile, as it does
// for strips.
bool CTiffFile::ReadRGBATile(uint32_t x, uint32_t y, uint32_t* raster)
{
    CCallGuard guard(*this);
    return m_tiff && TIFFReadRGBATileExt(m_tiff, x, y, raster, 1) == 1;
}

bool CTiffFile::RGBAImageOK()
{
    CCallGuard guard(*this);
    // libtiff requires a buffer of 1024 characters for its reason; the text is dropped.
    char message[1024];
    return m_tiff && TIFFRGBAImageOK(m_tiff, message) == 1;
}

bool CTiffFile::IsBigEndian()
{
    CCallGuard guard(*this);
    return m_tiff && TIFFIsBigEndian(m_tiff);
}

bool CTiffFile::IsBigTiff()
{
    CCallGuard guard(*this);
    return m_tiff && TIFFIsBigTIFF(m_tiff);
}

// Fills the whole span or fails; reaching the end of the file early is a failure. It leaves
// m_position alone, so libtiff's own reading is not disturbed.
bool CTiffFile::ReadBytes(uint64_t offset, std::span<uint8_t> bytes)
{
    CCallGuard guard(*this);
    if (!FlushRuns()) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        if (offset + done > uint64_t(INT64_MAX)) return false;
        const ssize_t n = ::pread(m_fd.Get(), bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

uint64_t CTiffFile::GetFileSize()
{
    CCallGuard guard(*this);
    return GetLogicalSize();
}

// Takes no guard of its own, because libtiff's callbacks call it while a guarded method is
// running.
uint64_t CTiffFile::GetLogicalSize()
{
    struct stat status {};
    const uint64_t size = m_fd && ::fstat(m_fd.Get(), &status) == 0 ? uint64_t(status.st_size) : 0;
    // Runs may reach past what is on disk: with 100 bytes in the file and runs ending at 160, the
    // size is 160.
    return std::max(size, m_runs.GetEnd());
}

bool CTiffFile::FlushRuns()
{
    if (const int error = m_runs.Flush()) {
        RecordWriteFailure(error);
        return false;
    }
    return true;
}

// Appends a block at an even offset, as TIFF requires, and returns where it starts, or 0 on
// failure. In a file of 101 bytes a zero goes to offset 101 and the block starts at 102.
uint64_t CTiffFile::AppendBytes(std::span<const uint8_t> bytes)
{
    CCallGuard guard(*this);
    // Flushing first makes the size from fstat the true end of the file.
    if (!m_fd || !m_writing || !FlushRuns()) return 0;
    struct stat status {};
    if (::fstat(m_fd.Get(), &status) != 0) {
        RecordWriteFailure(errno);
        return 0;
    }
    std::vector<uint8_t> padded;
    uint64_t offset = uint64_t(status.st_size);
    if (offset & 1) padded.push_back(0);
    padded.insert(padded.end(), bytes.begin(), bytes.end());
    size_t done = 0;
    while (done < padded.size()) {
        const ssize_t n = ::pwrite(m_fd.Get(), padded.data() + done, padded.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is recorded as a full disk.
            RecordWriteFailure(n < 0 ? errno : ENOSPC);
            return 0;
        }
        done += size_t(n);
    }
    return offset + (offset & 1);
}

void CTiffFile::RecordWriteFailure(int error)
{
    m_writeFailed = true;
    // Only the first error is kept, since later ones are often its consequences.
    if (m_systemError == 0) m_systemError = error;
}

tmsize_t CTiffFile::ReadProc(thandle_t handle, void* data, tmsize_t size)
{
    auto* file = static_cast<CTiffFile*>(handle);
    if (!file->FlushRuns()) return -1;
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(file->m_fd.Get(), static_cast<uint8_t*>(data) + done, size_t(size - done),
                                  off_t(file->m_position));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file is not an error here: libtiff receives the short count and judges it.
        if (n == 0) break;
        done += n;
        file->m_position += uint64_t(n);
    }
    return done;
}

tmsize_t CTiffFile::WriteProc(thandle_t handle, void* data, tmsize_t size)
{
    auto* file = static_cast<CTiffFile*>(handle);
    // Subtracting from the limit avoids the overflow that adding position and size could cause.
    if (size < 0 || file->m_position > uint64_t(INT64_MAX) - uint64_t(size)) return -1;
    if (const int error = file->m_runs.Write(file->m_position, data, size_t(size))) {
        file->RecordWriteFailure(error);
        return -1;
    }
    file->m_position += uint64_t(size);
    return size;
}

toff_t CTiffFile::SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<CTiffFile*>(handle);
    // toff_t is unsigned, so a negative offset arrives as a huge value and is refused.
    if (offset > toff_t(INT64_MAX)) return toff_t(-1);
    uint64_t base = 0;
    switch (whence) {
    case SEEK_SET: break;
    case SEEK_CUR: base = file->m_position; break;
    case SEEK_END: base = file->GetLogicalSize(); break;
    default: return toff_t(-1);
    }
    const uint64_t position = base + uint64_t(offset); // both at most INT64_MAX: no overflow
    if (position > uint64_t(INT64_MAX)) return toff_t(-1);
    // The position may lie past the end of the file; seeking alone does not extend it.
    file->m_position = position;
    return toff_t(position);
}

int CTiffFile::CloseProc(thandle_t)
{
    return 0; // the descriptor is closed by Close, which checks the result
}

toff_t CTiffFile::SizeProc(thandle_t handle)
{
    return toff_t(static_cast<CTiffFile*>(handle)->GetLogicalSize());
}

int CTiffFile::MapProc(thandle_t, void**, toff_t*)
{
    // Reports that the file cannot be mapped, so libtiff reads through ReadProc and has nothing to
    // unmap.
    return 0;
}

void CTiffFile::UnmapProc(thandle_t, void*, toff_t) {}

int CTiffFile::ErrorHandler(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    auto* file = static_cast<CTiffFile*>(user);
    // Each message replaces the one before, and its text is cut at 1023 characters.
    file->m_lastMessage = module ? std::string(module) + ": " + text : std::string(text);
    // A nonzero result tells libtiff the message is handled, so it goes no further.
    return 1;
}

int CTiffFile::WarningHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace Vantor::BitmapIOInternal
