#include "engine/foundation/files/UnbufferedIO.h"
#include "engine/foundation/files/UnbufferedRunWriter.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Vantor;

namespace {

struct SWrite {
    uint64_t offset;
    size_t size;
};

struct SRunCase {
    const char* name;
    std::vector<SWrite> writes;
};

// Distinct bytes for each write, so that a byte landing in the wrong place shows.
std::vector<uint8_t> Bytes(size_t size, int seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + size_t(seed) * 31 + (i >> 8));
    return bytes;
}

std::vector<uint8_t> ReadFile(int fd)
{
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    std::vector<uint8_t> bytes(size_t(status.st_size));
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    return bytes;
}

constexpr size_t kPage = kUnbufferedAlignment;

const SRunCase kRunCases[] = {
    {"within one page", {{100, 50}}},
    {"a run from mid-page through many buffers", {{100, 3000}, {3100, 9000}, {12100, 20000}, {32100, 7}}},
    {"a run from a page boundary, written whole", {{kPage, 9 * kPage}}},
    {"a run broken by a rewrite before it, then resumed", {{0, 20000}, {5, 10}, {20000, 5000}, {4, 2}}},
    {"a write past the end leaves a hole", {{0, 10}, {50000, 9000}}},
    {"runs ending on page boundaries", {{0, kPage}, {kPage, 2 * kPage}, {3 * kPage, 1}}},
};

class UnbufferedRunWriterTest : public ::testing::TestWithParam<bool> {};

TEST_P(UnbufferedRunWriterTest, FileHoldsEveryWriteInItsPlace)
{
    const bool refused = GetParam();
    Testing::CTempFolder folder;
    for (const SRunCase& c : kRunCases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.Path() / "runs").string();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> expected;
        {
            std::unique_ptr<CUnbufferedRefusal> refusal(refused ? new CUnbufferedRefusal : nullptr);
            CUnbufferedRunWriter writer;
            // A small buffer, so that runs fill it again and again; where the file system refuses
            // unbuffered transfers the writes are ordinary ones.
            const bool unbuffered = writer.Start(fd, 2 * kPage);
            EXPECT_EQ(unbuffered, writer.IsUnbuffered());
            EXPECT_TRUE(!refused || !unbuffered);
            int seed = 0;
            for (const SWrite& w : c.writes) {
                const std::vector<uint8_t> bytes = Bytes(w.size, ++seed);
                ASSERT_EQ(writer.Write(w.offset, bytes.data(), bytes.size()), 0);
                if (expected.size() < w.offset + w.size) expected.resize(w.offset + w.size, 0);
                std::copy(bytes.begin(), bytes.end(), expected.begin() + ptrdiff_t(w.offset));
                EXPECT_GE(std::max<uint64_t>(writer.GetEnd(), uint64_t(ReadFile(fd).size())), w.offset + w.size);
            }
            ASSERT_EQ(writer.Stop(), 0);
            EXPECT_EQ(writer.GetEnd(), 0u);
        }
        EXPECT_EQ(ReadFile(fd), expected);
        ::close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(UnbufferedOrRefused, UnbufferedRunWriterTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Refused" : "Unbuffered"; });

} // namespace
