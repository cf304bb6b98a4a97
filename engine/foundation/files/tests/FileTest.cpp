#include "engine/foundation/files/AsynchronousIO.h"
#include "engine/foundation/files/File.h"
#include "platform/fileio/FileFaults.h"
#include "platform/sysinfo/Sanitizers.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kBeyond4GiB = (uint64_t{5} << 30) + 123;

// A file at a fixed path, opened (and created) on first use.
class CPathFile : public CFile {
public:
    CPathFile(const fs::path& path, bool overlapped) : m_overlappedWanted(overlapped) { m_path = path.string(); }
    CPathFile(const CPathFile& other) : CFile(other), m_overlappedWanted(other.m_overlappedWanted) {}
    ~CPathFile() override { Close(); }
    int Opens() const { return m_opens; }

protected:
    void Open() override
    {
        ++m_opens;
        m_handle = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_handle < 0) m_openError = CIOStatus::InvalidHandle(errno);
        m_overlapped = m_overlappedWanted;
    }

private:
    bool m_overlappedWanted;
    int m_opens = 0;
};

std::vector<unsigned char> Pattern(size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 13 + seed);
    return bytes;
}

uint64_t FileSize(const fs::path& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

CIOStatus WriteAndComplete(CFile& file, uint64_t offset, const std::vector<unsigned char>& data, uint32_t flags = 0)
{
    CSmartPtr<CAsynchronousIO> request = file.WriteAsync(flags, offset, data.data(), static_cast<uint32_t>(data.size()));
    if (!request) return CIOStatus(EIOStatus::Failed, 0);
    request->Complete();
    return request->GetError();
}

} // namespace

TEST(IOStatus, MapsSystemErrorsToTheKindsCallersSwitchOn)
{
    const struct {
        int error;
        EIOStatus kind;
    } cases[] = {
        {0, EIOStatus::Success},           {ENOSPC, EIOStatus::DiskFull},     {EDQUOT, EIOStatus::DiskFull},
        {EBADF, EIOStatus::InvalidHandle}, {ENOMEM, EIOStatus::NotEnoughMemory}, {EAGAIN, EIOStatus::NoSystemResources},
        {ENODATA, EIOStatus::EndOfFile},   {EIO, EIOStatus::Failed},          {EFBIG, EIOStatus::Failed},
    };
    for (const auto& c : cases) {
        const CIOStatus status = CIOStatus::FromErrno(c.error);
        EXPECT_EQ(status.Kind(), c.kind) << c.error;
        EXPECT_EQ(status.SystemError(), c.error);
    }
    EXPECT_TRUE(CIOStatus::Pending().IsPending());
    EXPECT_FALSE(CIOStatus::Pending().IsFailure());
}

TEST(File, TransfersAtOffsetsBeyondFourGiBInASparseFile)
{
    for (bool overlapped : {true, false}) {
        Testing::CTempFolder temp;
        CPathFile file(temp / "sparse", overlapped);
        const std::vector<unsigned char> data = Pattern(65536, 1);
        std::vector<unsigned char> back(data.size());

        ASSERT_TRUE(WriteAndComplete(file, kBeyond4GiB, data).IsSuccess()) << overlapped;
        ASSERT_TRUE(file.Read(kBeyond4GiB, back.data(), static_cast<uint32_t>(back.size())).IsSuccess());
        EXPECT_EQ(back, data);
        EXPECT_EQ(FileSize(temp / "sparse"), kBeyond4GiB + data.size());

        ASSERT_TRUE(file.WriteSynchronous(kBeyond4GiB + 4096, data.data(), 100).IsSuccess());
        ASSERT_TRUE(file.ReadSynchronous(kBeyond4GiB + 4000, back.data(), 196).IsSuccess());
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + 96, data.begin() + 4000));
        EXPECT_TRUE(std::equal(back.begin() + 96, back.begin() + 196, data.begin()));
        EXPECT_EQ(file.IsOverlapped(), overlapped);
    }
}

TEST(File, AReadOpensTheFileFirst)
{
    Testing::CTempFolder temp;
    const std::vector<unsigned char> data = Pattern(300, 2);
    {
        CPathFile writer(temp / "f", false);
        ASSERT_TRUE(writer.WriteSynchronous(0, data.data(), 300).IsSuccess());
    }
    CPathFile file(temp / "f", true);
    std::vector<unsigned char> back(300);
    EXPECT_EQ(file.Opens(), 0);
    ASSERT_TRUE(file.Read(0, back.data(), 300).IsSuccess());
    EXPECT_EQ(file.Opens(), 1);
    EXPECT_EQ(back, data);
    file.Close();
    ASSERT_TRUE(file.Read(0, back.data(), 300).IsSuccess());
    EXPECT_EQ(file.Opens(), 2) << "a closed file opens again on its next use";
}

TEST(File, AWriteOnAFileThatIsNotOverlappedHappensWhenItsRequestEnds)
{
    Testing::CTempFolder temp;
    CPathFile file(temp / "f", false);
    const std::vector<unsigned char> data = Pattern(1000, 3);

    CSmartPtr<CAsynchronousIO> completed = file.WriteAsync(0, 0, data.data(), 1000);
    ASSERT_TRUE(completed);
    EXPECT_EQ(FileSize(temp / "f"), 0u) << "nothing written at start";
    completed->Complete();
    EXPECT_TRUE(completed->IsDone());
    EXPECT_EQ(FileSize(temp / "f"), 1000u);

    CSmartPtr<CAsynchronousIO> released = file.WriteAsync(0, 1000, data.data(), 1000);
    EXPECT_EQ(FileSize(temp / "f"), 1000u);
    released.Reset();
    EXPECT_EQ(FileSize(temp / "f"), 2000u) << "releasing the request performs its write";
}

TEST(File, AReadThatReachesTheEndOfTheFileFails)
{
    for (bool overlapped : {true, false}) {
        Testing::CTempFolder temp;
        CPathFile file(temp / "f", overlapped);
        const std::vector<unsigned char> data = Pattern(100, 4);
        ASSERT_TRUE(file.WriteSynchronous(0, data.data(), 100).IsSuccess());
        std::vector<unsigned char> back(200);
        EXPECT_EQ(file.Read(0, back.data(), 200).Kind(), EIOStatus::EndOfFile) << overlapped;
        EXPECT_EQ(file.ReadSynchronous(50, back.data(), 51).Kind(), EIOStatus::EndOfFile);
    }
}

TEST(File, ShortWritesFullDisksAndWritesThatStallAreFailures)
{
    using Platform::EFileOperation;
    using Platform::SFileFault;
    const struct {
        const char* what;
        std::vector<SFileFault> writeFaults; // one per write call, then the last again
        EIOStatus expected;
    } cases[] = {
        {"short writes that complete", {{0, 4096}, {0, 1}, {0, SIZE_MAX}}, EIOStatus::Success},
        {"short write then a full disk", {{0, 4096}, {ENOSPC, SIZE_MAX}}, EIOStatus::DiskFull},
        {"quota used up", {{EDQUOT, SIZE_MAX}}, EIOStatus::DiskFull},
        {"write that makes no progress", {{0, 0}}, EIOStatus::Failed},
    };
    for (const auto& c : cases) {
        for (bool overlapped : {true, false}) {
            Testing::CTempFolder temp;
            CPathFile file(temp / "f", overlapped);
            std::atomic<size_t> call{0};
            Platform::CFileFaultInjection injection([&](EFileOperation op, uint64_t, size_t) {
                if (op != EFileOperation::Write) return SFileFault{};
                const size_t i = call++;
                return c.writeFaults[std::min(i, c.writeFaults.size() - 1)];
            });
            const std::vector<unsigned char> data = Pattern(20000, 5);
            EXPECT_EQ(WriteAndComplete(file, 8192, data).Kind(), c.expected) << c.what << " " << overlapped;
            EXPECT_EQ(file.WriteSynchronous(8192, data.data(), 20000).Kind(), c.expected) << c.what << " " << overlapped;
        }
    }
}

TEST(File, SetLengthReservesTheSpaceAndReportsAFullDisk)
{
    Testing::CTempFolder temp;
    CPathFile file(temp / "f", true);
    ASSERT_TRUE(file.SetLength(3 << 20).IsSuccess());
    struct stat st{};
    ASSERT_EQ(::stat((temp / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3 << 20);
    EXPECT_GE(static_cast<int64_t>(st.st_blocks) * 512, int64_t{3} << 20);

    Platform::CFileFaultInjection full([](Platform::EFileOperation op, uint64_t, size_t) {
        return op == Platform::EFileOperation::Reserve ? Platform::SFileFault{ENOSPC, SIZE_MAX} : Platform::SFileFault{};
    });
    EXPECT_EQ(file.SetLength(uint64_t{1} << 40).Kind(), EIOStatus::DiskFull);
}

TEST(File, AFileThatCannotBeOpenedSaysWhyAndTriesAgainOnEachUse)
{
    Testing::CTempFolder temp;
    CPathFile file(temp / "missing" / "f", true);
    unsigned char byte = 0;
    const CIOStatus read = file.Read(0, &byte, 1);
    EXPECT_EQ(read.Kind(), EIOStatus::InvalidHandle);
    EXPECT_EQ(read.SystemError(), ENOENT);
    EXPECT_FALSE(file.WriteAsync(0, 0, &byte, 1)) << "a request that fails at once is not returned";
    EXPECT_EQ(file.SetLength(10).Kind(), EIOStatus::InvalidHandle);
    EXPECT_EQ(file.Opens(), 3);

    fs::create_directory(temp / "missing");
    EXPECT_TRUE(file.SetLength(10).IsSuccess());
}

TEST(File, ACopyOfAnOpenFileSharesItsData)
{
    Testing::CTempFolder temp;
    CPathFile source(temp / "f", true);
    const std::vector<unsigned char> data = Pattern(500, 6);
    ASSERT_TRUE(source.WriteSynchronous(0, data.data(), 500).IsSuccess());

    CPathFile copy(source);
    EXPECT_GE(copy.GetHandle(), 0);
    EXPECT_NE(copy.GetHandle(), source.GetHandle()) << "a handle of its own";
    EXPECT_EQ(copy.Opens(), 0) << "the copy did not open the file again";
    source.Close();
    std::vector<unsigned char> back(500);
    ASSERT_TRUE(copy.Read(0, back.data(), 500).IsSuccess());
    EXPECT_EQ(back, data);
    ASSERT_TRUE(WriteAndComplete(copy, 500, data).IsSuccess());
    EXPECT_EQ(FileSize(temp / "f"), 1000u);

    CPathFile closed(temp / "g", true);
    CPathFile copyOfClosed(closed);
    EXPECT_EQ(copyOfClosed.GetPath(), (temp / "g").string());
}

TEST(File, ACopyWhoseHandleCannotBeDuplicatedFailsInsteadOfMakingAFileOfItsOwn)
{
#if defined(QUILVANT_ASAN)
    GTEST_SKIP() << "the sanitizers' checks need descriptors of their own, and this test leaves none";
#endif
    Testing::CTempFolder temp;
    CPathFile source(temp / "f", true);
    const std::vector<unsigned char> data = Pattern(64, 8);
    ASSERT_TRUE(source.WriteSynchronous(0, data.data(), 64).IsSuccess());

    // No descriptor left to duplicate into: the lowest free number becomes the limit.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    CPathFile copy(source);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    unsigned char byte = 0;
    const CIOStatus status = copy.Read(0, &byte, 1);
    EXPECT_EQ(status.Kind(), EIOStatus::InvalidHandle);
    EXPECT_EQ(status.SystemError(), EMFILE);
    EXPECT_FALSE(copy.WriteAsync(0, 0, &byte, 1));
    EXPECT_EQ(copy.Opens(), 0);
    copy.Close();
    EXPECT_TRUE(copy.Read(0, &byte, 1).IsSuccess()) << "once closed, it opens as any file does";
    EXPECT_EQ(byte, data[0]);
}

TEST(File, ClosingWaitsForTheTransfersStartedOnIt)
{
    Testing::CTempFolder temp;
    CPathFile file(temp / "f", true);
    Platform::CFileFaultInjection slow([](Platform::EFileOperation, uint64_t, size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Platform::SFileFault{};
    });
    const std::vector<unsigned char> data = Pattern(1000, 9);
    CSmartPtr<CAsynchronousIO> first = file.WriteAsync(0, 0, data.data(), 1000);
    CSmartPtr<CAsynchronousIO> second = file.WriteAsync(0, 1000, data.data(), 1000);
    ASSERT_TRUE(first && second);
    file.Close();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_TRUE(second->GetError().IsSuccess());
    EXPECT_EQ(FileSize(temp / "f"), 2000u);
}

TEST(AsynchronousIO, RetriesMemoryShortagesOnlyWhenAsked)
{
    static std::atomic<int> pausedMs{0};
    CRetryPauseOverride noSleep([](std::chrono::milliseconds pause) { pausedMs += static_cast<int>(pause.count()); });
    const struct {
        const char* what;
        uint32_t flags;
        int failures; // ENOMEM answers before the writes succeed
        int attempts;
        int pauseMs;
        EIOStatus expected;
    } cases[] = {
        {"always short, retries on", kRetryResourceShortage, 1000, 20, 5 * 50 + 15 * 150, EIOStatus::NotEnoughMemory},
        {"always short, retries off", 2, 1000, 1, 0, EIOStatus::NotEnoughMemory},
        {"a passing shortage", kRetryResourceShortage, 2, 3, 100, EIOStatus::Success},
    };
    for (const auto& c : cases) {
        Testing::CTempFolder temp;
        CPathFile file(temp / "f", true);
        std::atomic<int> attempts{0};
        Platform::CFileFaultInjection injection([&](Platform::EFileOperation op, uint64_t, size_t) {
            if (op != Platform::EFileOperation::Write) return Platform::SFileFault{};
            return ++attempts <= c.failures ? Platform::SFileFault{ENOMEM, SIZE_MAX} : Platform::SFileFault{};
        });
        pausedMs = 0;
        const std::vector<unsigned char> data = Pattern(100, 7);
        EXPECT_EQ(WriteAndComplete(file, 0, data, c.flags).Kind(), c.expected) << c.what;
        EXPECT_EQ(attempts.load(), c.attempts) << c.what;
        EXPECT_EQ(pausedMs.load(), c.pauseMs) << c.what;
    }
}

TEST(AsynchronousIO, TheBatchWaitCompletesEveryRequestWithItsOwnOutcome)
{
    Testing::CTempFolder temp;
    CPathFile overlapped(temp / "o", true);
    CPathFile plain(temp / "p", false);
    constexpr uint64_t kFailingOffset = 3 << 20;
    Platform::CFileFaultInjection injection([](Platform::EFileOperation op, uint64_t offset, size_t) {
        return op == Platform::EFileOperation::Write && offset == kFailingOffset ? Platform::SFileFault{ENOSPC, SIZE_MAX}
                                                                                : Platform::SFileFault{};
    });
    std::vector<std::vector<unsigned char>> buffers;
    for (unsigned i = 0; i < 7; ++i) buffers.push_back(Pattern(1 << 20, i));
    std::vector<CSmartPtr<CAsynchronousIO>> requests;
    for (unsigned i = 0; i < 6; ++i)
        requests.push_back(overlapped.WriteAsync(0, uint64_t{i} << 20, buffers[i].data(), 1 << 20));
    requests.push_back(nullptr);
    requests.push_back(plain.WriteAsync(0, 0, buffers[6].data(), 1 << 20));

    CompleteAsynchronousIOs(requests);
    for (size_t i = 0; i < requests.size(); ++i) {
        if (!requests[i]) continue;
        EXPECT_TRUE(requests[i]->IsDone()) << i;
        EXPECT_EQ(requests[i]->GetError().Kind(), i == 3 ? EIOStatus::DiskFull : EIOStatus::Success) << i;
    }
    std::vector<unsigned char> back(1 << 20);
    for (unsigned i : {0u, 5u}) {
        ASSERT_TRUE(overlapped.Read(uint64_t{i} << 20, back.data(), 1 << 20).IsSuccess());
        EXPECT_EQ(back, buffers[i]) << i;
    }
    ASSERT_TRUE(plain.Read(0, back.data(), 1 << 20).IsSuccess());
    EXPECT_EQ(back, buffers[6]);
}

TEST(File, PageSizeIsTheSystemPageSize)
{
    EXPECT_EQ(GetSystemPageSize(), static_cast<uint32_t>(::sysconf(_SC_PAGESIZE)));
}
