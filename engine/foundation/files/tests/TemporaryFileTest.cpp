#include "engine/foundation/files/AsynchronousIO.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/foundation/files/TemporaryFile.h"
#include "engine/foundation/files/UnbufferedIO.h"
#include "platform/fileio/FileFaults.h"
#include "platform/xdg/XdgFolders.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

size_t EntryCount(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::vector<unsigned char> Pattern(size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 11 + seed);
    return bytes;
}

CIOStatus WriteAndComplete(CFile& file, uint64_t offset, const std::vector<unsigned char>& data)
{
    CSmartPtr<CAsynchronousIO> request = file.WriteAsync(0, offset, data.data(), static_cast<uint32_t>(data.size()));
    if (!request) return CIOStatus(EIOStatus::Failed, 0);
    request->Complete();
    return request->GetError();
}

// A buffer on a page boundary, as the tile slots are.
struct SFreeAligned {
    void operator()(unsigned char* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<unsigned char[], SFreeAligned>;

AlignedBuffer AlignedCopy(const std::vector<unsigned char>& bytes)
{
    AlignedBuffer buffer(static_cast<unsigned char*>(std::aligned_alloc(kUnbufferedAlignment, bytes.size())));
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return buffer;
}

// Aligned and unaligned writes and reads of one file see each other's bytes.
void ExpectConsistentTransfers(CFile& file)
{
    constexpr uint32_t kBlock = 4 * kUnbufferedAlignment;
    const std::vector<unsigned char> block = Pattern(kBlock, 5);
    AlignedBuffer aligned = AlignedCopy(block);
    ASSERT_TRUE(file.SetLength(3 * kBlock).IsSuccess());
    ASSERT_TRUE(WriteAndComplete(file, kBlock, std::vector<unsigned char>(block)).IsSuccess());
    CSmartPtr<CAsynchronousIO> request = file.WriteAsync(0, 2 * kBlock, aligned.get(), kBlock);
    ASSERT_TRUE(request);
    request->Complete();
    ASSERT_TRUE(request->GetError().IsSuccess());

    const std::vector<unsigned char> patch = Pattern(100, 9);
    ASSERT_TRUE(WriteAndComplete(file, 2 * kBlock + 5000, patch).IsSuccess()) << "an unaligned write";
    std::vector<unsigned char> expected = block;
    std::copy(patch.begin(), patch.end(), expected.begin() + 5000);

    AlignedBuffer back = AlignedCopy(std::vector<unsigned char>(kBlock, 0));
    ASSERT_TRUE(file.Read(2 * kBlock, back.get(), kBlock).IsSuccess());
    EXPECT_EQ(std::vector<unsigned char>(back.get(), back.get() + kBlock), expected);
    ASSERT_TRUE(file.Read(kBlock, back.get(), kBlock).IsSuccess());
    EXPECT_EQ(std::vector<unsigned char>(back.get(), back.get() + kBlock), block);
    std::vector<unsigned char> part(300);
    ASSERT_TRUE(file.Read(2 * kBlock + 4900, part.data(), 300).IsSuccess()) << "an unaligned read";
    EXPECT_EQ(part, std::vector<unsigned char>(expected.begin() + 4900, expected.begin() + 5200));
}

class TemporaryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScratchDisks({});
        m_product = GetScratchDisks().at(0).productFolderPath;
    }
    void TearDown() override { SetScratchDisks({}); }

    fs::path m_product;
};

} // namespace

TEST_F(TemporaryFiles, AreMadeOnFirstUseWithoutANameAndForThisUserOnly)
{
    const mode_t savedUmask = ::umask(0);
    CTemporaryFile file;
    EXPECT_EQ(file.GetPath(), "") << "no disk before the first use";
    const int fd = file.GetHandle();
    ::umask(savedUmask);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file.GetPath(), m_product.string());
    EXPECT_TRUE(file.IsOverlapped());
    struct stat st{};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 0u) << "the file has no name";
    ASSERT_EQ(::stat(m_product.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(EntryCount(m_product), 0u);
}

TEST_F(TemporaryFiles, TransferAtOffsetsBeyondFourGiB)
{
    CTemporaryFile file;
    const uint64_t offset = (uint64_t{6} << 30) + 4096;
    const std::vector<unsigned char> data = Pattern(1 << 20, 1);
    ASSERT_TRUE(WriteAndComplete(file, offset, data).IsSuccess());
    std::vector<unsigned char> back(data.size());
    ASSERT_TRUE(file.Read(offset, back.data(), static_cast<uint32_t>(back.size())).IsSuccess());
    EXPECT_EQ(back, data);
    struct stat st{};
    ASSERT_EQ(::fstat(file.GetHandle(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), offset + data.size());
}

TEST_F(TemporaryFiles, CopiesShareTheFileUntilTheLastIsClosed)
{
    const std::vector<unsigned char> data = Pattern(4096, 2);
    CTemporaryFile first(1000);
    ASSERT_TRUE(WriteAndComplete(first, 0, data).IsSuccess());
    CTemporaryFile second(first);
    EXPECT_EQ(second.GetExpectedSize(), 1000u);
    first.Close();

    std::vector<unsigned char> back(data.size());
    ASSERT_TRUE(second.Read(0, back.data(), 4096).IsSuccess()) << "closing one copy leaves the file";
    EXPECT_EQ(back, data);

    CTemporaryFile other;
    ASSERT_TRUE(WriteAndComplete(other, 0, Pattern(10, 3)).IsSuccess());
    other = second; // closes the file other held and shares second's
    ASSERT_TRUE(other.Read(0, back.data(), 4096).IsSuccess());
    EXPECT_EQ(back, data);

    first.GetHandle();
    EXPECT_EQ(first.Read(0, back.data(), 1).Kind(), EIOStatus::EndOfFile) << "used again: a new, empty file";
    EXPECT_EQ(EntryCount(m_product), 0u);
}

TEST_F(TemporaryFiles, SizingChoosesTheDiskForTheRealSizeAndReservesIt)
{
    Testing::CTempFolder temp;
    fs::create_directories(temp / "small");
    fs::create_directories(temp / "large");
    const std::string small = (temp / "small").string(), large = (temp / "large").string();
    const std::string table = "1 0 8:1 / " + GetDefaultScratchDisk().folderPath + " rw - ext4 /dev/sda1 rw\n" +
                              "2 1 8:17 / " + small + " rw - ext4 /dev/sdb1 rw\n" +
                              "3 1 8:33 / " + large + " rw - ext4 /dev/sdc1 rw\n";
    const CScratchDiskProbeOverride probes(SScratchDiskProbes{
        [table] { return Platform::ParseMountInfo(table); },
        [small](const std::string& folder) { return folder == small ? 550u : 5000u; },
        {},
    });
    SetScratchDisks(SelectScratchDisks({small, large}));

    constexpr uint64_t kLength = 100 << 20; // needs 600 MiB free, which only the large disk has
    for (int i = 0; i < 3; ++i) {
        CTemporaryFile file;
        ASSERT_TRUE(file.SetLength(kLength).IsSuccess());
        EXPECT_EQ(fs::path(file.GetPath()).parent_path().string(), large) << i;
        EXPECT_EQ(file.GetExpectedSize(), kLength);
        struct stat st{};
        ASSERT_EQ(::fstat(file.GetHandle(), &st), 0);
        EXPECT_EQ(static_cast<uint64_t>(st.st_size), kLength);
        EXPECT_GE(static_cast<uint64_t>(st.st_blocks) * 512, kLength) << "the space is reserved";
    }
}

TEST_F(TemporaryFiles, AFullDiskFailsWhenTheFileIsSized)
{
    Platform::CFileFaultInjection full([](Platform::EFileOperation op, uint64_t, size_t) {
        return op == Platform::EFileOperation::Reserve ? Platform::SFileFault{ENOSPC, SIZE_MAX} : Platform::SFileFault{};
    });
    CTemporaryFile file;
    const CIOStatus status = file.SetLength(64 << 20);
    EXPECT_EQ(status.Kind(), EIOStatus::DiskFull);
    EXPECT_EQ(status.SystemError(), ENOSPC);
}

TEST_F(TemporaryFiles, ADiskWhoseFolderCannotBeMadeFailsEveryUse)
{
    Testing::CTempFolder temp;
    std::ofstream(temp / "blocked") << "a file where the disk's folder would go";
    const std::string blocked = (temp / "blocked").string();
    const std::string table = "1 0 8:1 / " + GetDefaultScratchDisk().folderPath + " rw - ext4 /dev/sda1 rw\n" +
                              "2 1 8:17 / " + blocked + " rw - ext4 /dev/sdb1 rw\n";
    const CScratchDiskProbeOverride probes(SScratchDiskProbes{[table] { return Platform::ParseMountInfo(table); }, {},
                                                              [](const std::string&) { return true; }});
    SetScratchDisks(SelectScratchDisks({blocked}));

    CTemporaryFile file;
    EXPECT_EQ(file.SetLength(4096).Kind(), EIOStatus::InvalidHandle);
    unsigned char byte = 0;
    EXPECT_EQ(file.Read(0, &byte, 1).Kind(), EIOStatus::InvalidHandle);
    EXPECT_EQ(file.GetPath(), "") << "the disk is chosen again at the next use";
    std::string name;
    EXPECT_FALSE(MakeTemporaryFileName(name, 0));
    EXPECT_EQ(name, "");
}

TEST_F(TemporaryFiles, NamedFilesAreNewEmptyOwnerOnlyAndCarryTheirPrefixAndRun)
{
    const std::string run = std::to_string(::getpid()) + "-";
    const mode_t savedUmask = ::umask(0);
    std::string zeb, dump, bad = "left over";
    const bool madeZeb = MakeTemporaryFileName(zeb, 0);
    const bool madeDump = MakeTemporaryFileName(dump, 100000, "DMP");
    const bool madeBad = MakeTemporaryFileName(bad, 0, "../x");
    ::umask(savedUmask);

    ASSERT_TRUE(madeZeb);
    ASSERT_TRUE(madeDump);
    EXPECT_FALSE(madeBad);
    EXPECT_EQ(bad, "");
    for (const auto& [name, prefix] : {std::pair{zeb, std::string("ZEB")}, std::pair{dump, std::string("DMP")}}) {
        EXPECT_EQ(fs::path(name).parent_path(), m_product);
        EXPECT_EQ(fs::path(name).filename().string().substr(0, 3 + run.size()), prefix + run);
        struct stat st{};
        ASSERT_EQ(::lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    CleanUpScratchDisks();
    EXPECT_FALSE(fs::exists(zeb)) << "this run's own files go at its end";
    EXPECT_TRUE(fs::exists(dump)) << "only the default prefix is cleaned up";
    fs::remove(dump);
}

TEST_F(TemporaryFiles, UnbufferedFilesKeepAlignedAndUnalignedTransfersConsistent)
{
    CTemporaryFile buffered;
    ExpectConsistentTransfers(buffered);
    EXPECT_FALSE(buffered.IsUnbuffered());

    CTemporaryFile unbuffered(0, EFileBuffering::Unbuffered);
    ExpectConsistentTransfers(unbuffered);
    CTemporaryFile copy(unbuffered);
    EXPECT_EQ(copy.IsUnbuffered(), unbuffered.IsUnbuffered());
    std::vector<unsigned char> back(100);
    ASSERT_TRUE(copy.Read(2 * 4 * kUnbufferedAlignment + 5000, back.data(), 100).IsSuccess());
    EXPECT_EQ(back, Pattern(100, 9));
}

TEST_F(TemporaryFiles, AFileSystemThatRefusesUnbufferedAccessLeavesTheFileBuffered)
{
    const CUnbufferedRefusal refusal;
    CTemporaryFile file(0, EFileBuffering::Unbuffered);
    ExpectConsistentTransfers(file);
    EXPECT_FALSE(file.IsUnbuffered());
}

TEST_F(TemporaryFiles, AnUnbufferedTransferThatIsNotAllowedIsDoneBufferedAndTheFileStaysBuffered)
{
    CTemporaryFile file(0, EFileBuffering::Unbuffered);
    ASSERT_TRUE(file.SetLength(kUnbufferedAlignment).IsSuccess());
    if (!file.IsUnbuffered()) GTEST_SKIP() << "the scratch folder's file system refuses unbuffered access";
    const std::vector<unsigned char> data = Pattern(kUnbufferedAlignment, 4);
    AlignedBuffer aligned = AlignedCopy(data);
    std::atomic<int> calls{0};
    {
        Platform::CFileFaultInjection refuseFirst([&](Platform::EFileOperation op, uint64_t, size_t) {
            const bool first = op == Platform::EFileOperation::Write && calls.fetch_add(1) == 0;
            return first ? Platform::SFileFault{EINVAL, SIZE_MAX} : Platform::SFileFault{};
        });
        CSmartPtr<CAsynchronousIO> request = file.WriteAsync(0, 0, aligned.get(), kUnbufferedAlignment);
        ASSERT_TRUE(request);
        request->Complete();
        EXPECT_TRUE(request->GetError().IsSuccess());
    }
    EXPECT_EQ(calls.load(), 2) << "tried unbuffered, then buffered";
    EXPECT_FALSE(file.IsUnbuffered());
    AlignedBuffer back = AlignedCopy(std::vector<unsigned char>(kUnbufferedAlignment, 0));
    ASSERT_TRUE(file.Read(0, back.get(), kUnbufferedAlignment).IsSuccess());
    EXPECT_EQ(std::vector<unsigned char>(back.get(), back.get() + kUnbufferedAlignment), data);
}
