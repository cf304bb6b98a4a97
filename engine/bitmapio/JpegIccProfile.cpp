/*
 * Stores an ICC profile in a JPEG file and reads one back, using positioned reads on an open
 * descriptor. Both directions rest on WalkMarkers, which steps from segment to segment by the
 * stored lengths and stops at the start of scan. Inserting uses the offset found there as the
 * point where the copy of the old file is split. Reading gathers profile pieces in the visitor
 * while the walk goes on, and judges completeness only afterwards.
 */
#include "engine/bitmapio/JpegIccProfile.h"

#include "engine/bitmapio/RegularFile.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/files/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr uint8_t kIccName[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
// 255 can stand for "no marker" because ReadJpegMarker accepts second bytes only up to 254.
constexpr int32_t kSoi = 216, kEoi = 217, kSos = 218, kApp2 = 226, kNone = 255;

// Succeeds only when all bytes were read: pread may deliver fewer than asked, so the loop
// continues behind them. End of file fails without setting errno. The descriptor's own file offset
// stays untouched.
bool ReadAt(int fd, uint64_t position, void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pread(fd, out, count, off_t(position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n, position += uint64_t(n), count -= size_t(n);
    }
    return true;
}

// Walks the markers from the start; calls the visitor with each marker that has a length, its
// offset and length, until the start of scan (its offset returned) or a failure (0).
template <class Visitor>
uint64_t WalkMarkers(int fd, Visitor&& visit)
{
    uint64_t position = 0;
    for (;;) {
        const uint64_t at = position;
        const int32_t marker = ReadJpegMarker(fd, position);
        if (marker == kNone) return 0;
        // These two markers have no length field, and the position already lies behind them.
        if (marker == kSoi || marker == kEoi) continue;
        if (marker == kSos) return at;
        uint8_t length[2];
        if (!ReadAt(fd, position, length, 2)) return 0;
        const uint32_t l = uint32_t(length[0] << 8 | length[1]);
        visit(marker, at, l);
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // ends at 20. Even a length of 0 moves on by two, so the walk always comes to an end.
        position = at + 2 + l;
    }
}

} // namespace

int32_t ReadJpegMarker(int fd, uint64_t& position)
{
    uint8_t bytes[2];
    if (!ReadAt(fd, position, bytes, 2)) return kNone;
    // The position moves on even when the two bytes turn out not to be a marker; only a failed
    // read leaves it.
    position += 2;
    return bytes[0] == 0xFF && bytes[1] >= 192 && bytes[1] <= 254 ? bytes[1] : kNone;
}

uint64_t FindJpegStartOfScan(int fd)
{
    return WalkMarkers(fd, [](int32_t, uint64_t, uint32_t) {});
}

bool InsertJpegIccProfile(const std::string& fileName, CError& errors, const CTag& profile)
{
    const auto bytes = profile.GetBytes();
    // Rounds up: 65520 bytes need (65520 + 65518) / 65519 = 2 segments. The count must fit the
    // single byte it is stored in.
    const size_t segments = (bytes.size() + kIccBytesPerSegment - 1) / kIccBytesPerSegment;
    if (segments > kIccMaxSegments) {
        errors.AddError(kMessageIccProfileTooLarge);
        return false;
    }
    CUniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0) {
        errors.AddLibraryError(errno);
        return false;
    }
    const uint64_t scan = FindJpegStartOfScan(fd.Get());
    // An empty profile has no segments and leaves the file as it is, like a missing start of scan.
    if (scan == 0 || segments == 0) return true;

    std::vector<uint8_t> inserted;
    inserted.reserve(bytes.size() + 18 * segments);
    for (size_t i = 0; i < segments; ++i) {
        const size_t start = i * kIccBytesPerSegment;
        const size_t count = std::min(kIccBytesPerSegment, bytes.size() - start);
        // The 16 are two length bytes, the 12-byte name, the sequence number and the count. A full
        // segment gives 16 + 65519 = 65535, the most two bytes can hold. The marker's two bytes
        // are not counted, hence 18 in the reservation above.
        const size_t length = 16 + count;
        const uint8_t head[4] = {0xFF, kApp2, uint8_t(length >> 8), uint8_t(length)};
        inserted.insert(inserted.end(), head, head + 4);
        inserted.insert(inserted.end(), kIccName, kIccName + sizeof kIccName);
        inserted.push_back(uint8_t(i + 1));
        inserted.push_back(uint8_t(segments));
        inserted.insert(inserted.end(), bytes.begin() + ptrdiff_t(start), bytes.begin() + ptrdiff_t(start + count));
    }
    // The old file, with the segments before its start of scan, into a new file renamed over it.
    int error = 0;
    const bool replaced = ReplaceFile(fileName, [&](int out) {
        std::vector<uint8_t> buffer(size_t(1) << 16);
        auto copy = [&](uint64_t from, uint64_t to) {
            for (uint64_t at = from; at < to;) {
                const size_t n = size_t(std::min<uint64_t>(buffer.size(), to - at));
                if (!ReadAt(fd.Get(), at, buffer.data(), n)) return false;
                if (!WriteAll(out, std::string_view(reinterpret_cast<const char*>(buffer.data()), n))) return false;
                at += n;
            }
            return true;
        };
        const bool done = copy(0, scan) &&
                          WriteAll(out, std::string_view(reinterpret_cast<const char*>(inserted.data()), inserted.size())) &&
                          copy(scan, uint64_t(st.st_size));
        // Saved here because later calls may change errno. EIO covers an unexpected end of file,
        // which sets none.
        if (!done) error = errno ? errno : EIO;
        return done;
    }, st.st_mode & 0777);
    if (!replaced) {
        // A zero error means that the callback did not fail, so the cause is looked for in errno.
        errors.AddLibraryError(error ? error : errno ? errno : EIO);
        return false;
    }
    return true;
}

CSmartPtr<CTag> ReadJpegIccProfile(const std::string& fileName, CError& errors)
{
    const CUniqueFd fd = OpenRegularFileForReading(fileName, errors);
    if (!fd) return nullptr;
    // The total stated by the current run of segments, and the last sequence number accepted from
    // it.
    int32_t count = 0, last = 0;
    std::vector<uint8_t> collected;
    // The walk's result is not used, so a complete profile counts even when no start of scan
    // follows.
    WalkMarkers(fd.Get(), [&](int32_t marker, uint64_t at, uint32_t length) {
        if (marker != kApp2 || length <= 16) return;
        uint8_t head[14];
        if (!ReadAt(fd.Get(), at + 4, head, sizeof head) || std::memcmp(head, kIccName, sizeof kIccName) != 0) return;
        const int32_t sequence = head[12], total = head[13];
        if (sequence == 0 || total == 0) return;
        // A changed total also starts a new run. If that segment is not number 1, the check below
        // skips it, since last is 0 again.
        if (sequence == 1 || total != count) {
            count = total;
            last = 0;
            collected.clear();
        }
        // Skipped segments do not end the walk: the order 1, 3, 2 of 3 accepts 1 and 2, and last =
        // 2 then fails the final comparison with 3.
        if (sequence != last + 1) return;
        const size_t n = length - 16;
        const size_t old = collected.size();
        collected.resize(old + n);
        if (!ReadAt(fd.Get(), at + 18, collected.data() + old, n)) {
            // Takes the unread bytes off again, so that the collected data still matches last.
            collected.resize(old);
            return;
        }
        last = sequence;
    });
    if (collected.empty() || last != count) return nullptr;
    return CTag::Create(kTagTypeByte, kTagIccProfile, collected.data(), collected.size());
}

} // namespace Vantor::BitmapIOInternal
