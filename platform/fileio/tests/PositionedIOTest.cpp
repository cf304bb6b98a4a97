#include "platform/fileio/FileFaults.h"
#include "platform/fileio/PositionedIO.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Platform;

namespace {

class CScratchFd {
public:
    CScratchFd() : m_fd(::open((m_folder / "data").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
    ~CScratchFd() { ::close(m_fd); }
    int Get() const { return m_fd; }

private:
    Testing::CTempFolder m_folder;
    int m_fd;
};

std::vector<unsigned char> Pattern(size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

} // namespace

TEST(PositionedIO, WholeTransfersSurviveShortCallsAndInterruptions)
{
    const struct {
        const char* what;
        std::vector<SFileFault> faults; // one per call, then none
    } cases[] = {
        {"no fault", {}},
        {"short calls", {{0, 1000}, {0, 1}, {0, 4096}}},
        {"interrupted calls", {{EINTR, SIZE_MAX}, {0, 10}, {EINTR, SIZE_MAX}}},
    };
    for (const auto& c : cases) {
        for (EFileOperation faulted : {EFileOperation::Write, EFileOperation::Read}) {
            CScratchFd file;
            size_t call = 0;
            CFileFaultInjection injection([&](EFileOperation op, uint64_t, size_t) {
                return op == faulted && call < c.faults.size() ? c.faults[call++] : SFileFault{};
            });
            const std::vector<unsigned char> data = Pattern(20000);
            std::vector<unsigned char> back(data.size());
            ASSERT_EQ(WriteAt(file.Get(), 100, data.data(), data.size()), 0) << c.what;
            ASSERT_EQ(ReadAt(file.Get(), 100, back.data(), back.size()), 0) << c.what;
            EXPECT_EQ(back, data) << c.what;
            EXPECT_EQ(call, c.faults.size()) << c.what;
        }
    }
}

TEST(PositionedIO, ATransferThatStopsShortIsAnError)
{
    CScratchFd file;
    const std::vector<unsigned char> data = Pattern(5000);
    {
        // A full disk: part of the data fits, then the disk is full.
        int calls = 0;
        CFileFaultInjection injection([&](EFileOperation, uint64_t, size_t) {
            return ++calls == 1 ? SFileFault{0, 3000} : SFileFault{ENOSPC, SIZE_MAX};
        });
        EXPECT_EQ(WriteAt(file.Get(), 0, data.data(), data.size()), ENOSPC);
    }
    {
        // A write that moves nothing would loop for ever if it were taken as progress.
        CFileFaultInjection injection([](EFileOperation, uint64_t, size_t) { return SFileFault{0, 0}; });
        EXPECT_EQ(WriteAt(file.Get(), 0, data.data(), data.size()), EIO);
    }
    ASSERT_EQ(WriteAt(file.Get(), 0, data.data(), data.size()), 0);
    std::vector<unsigned char> back(100);
    EXPECT_EQ(ReadAt(file.Get(), 4950, back.data(), back.size()), ENODATA) << "the file ends 50 bytes in";
    EXPECT_EQ(ReadAt(file.Get(), 4900, back.data(), back.size()), 0);
}

TEST(PositionedIO, ReservingGrowsTheFileWithItsSpaceAndShrinkingCutsIt)
{
    CScratchFd file;
    ASSERT_EQ(ReserveFileSize(file.Get(), 8 << 20), 0);
    struct stat st{};
    ASSERT_EQ(::fstat(file.Get(), &st), 0);
    EXPECT_EQ(st.st_size, 8 << 20);
    EXPECT_GE(static_cast<int64_t>(st.st_blocks) * 512, int64_t{8} << 20) << "the space is allocated, not sparse";

    ASSERT_EQ(ReserveFileSize(file.Get(), 4096), 0);
    ASSERT_EQ(::fstat(file.Get(), &st), 0);
    EXPECT_EQ(st.st_size, 4096);

    CFileFaultInjection full([](EFileOperation op, uint64_t, size_t) {
        return op == EFileOperation::Reserve ? SFileFault{ENOSPC, SIZE_MAX} : SFileFault{};
    });
    EXPECT_EQ(ReserveFileSize(file.Get(), 1 << 20), ENOSPC);
}

TEST(PositionedIO, RangesBeyondTheLargestOffsetAreRefused)
{
    CScratchFd file;
    unsigned char byte = 0;
    EXPECT_EQ(WriteAt(file.Get(), UINT64_MAX - 1, &byte, 1), EINVAL);
    EXPECT_EQ(ReadAt(-1, 0, &byte, 1), EBADF);
}
