/*
 * Drives CPsdStream against real files and a pipe, then compares the exact bytes on disk and the
 * error report. The cases cover the two length widths, the refusal of a length that needs more
 * than 32 bits, and a file that cannot seek. Each file is closed before it is read back, because
 * stdio may still hold the bytes in its buffer.
 */
#include "engine/bitmapio/psd/PsdStream.h"

#include "engine/foundation/Error.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PsdStreamTest, LengthsAre32BitInPsdAnd64BitInPsb)
{
    Testing::CTempFolder folder;
    for (const bool psb : {false, true}) {
        const auto path = folder / (psb ? "l.psb" : "l.psd");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        CError errors;
        CPsdStream stream(file, errors);
        stream.psb = psb;
        const int64_t position = stream.Tell();
        EXPECT_TRUE(stream.WriteLength(0));
        // This marker follows the reserved length; finding it intact, with the string after it,
        // shows that back-filling returned to the end.
        EXPECT_TRUE(stream.WriteUInt16(0xABCD));
        EXPECT_TRUE(stream.BackFillLength(position, 0x01020304));
        EXPECT_TRUE(stream.WritePascalString("ab", 4));
        std::fclose(file);
        std::vector<uint8_t> expected = psb ? std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3, 4}
                                            : std::vector<uint8_t>{1, 2, 3, 4};
        expected.insert(expected.end(), {0xAB, 0xCD, 2, 'a', 'b', 0});
        EXPECT_EQ(ReadAll(path), expected);
        EXPECT_FALSE(errors.HasErrors());
    }
}

TEST(PsdStreamTest, PsdLengthBeyond4GiBIsRefusedNamingPsb)
{
    Testing::CTempFolder folder;
    const auto path = folder / "big.psd";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    CError errors;
    CPsdStream stream(file, errors);
    ASSERT_TRUE(stream.WriteLength(0));
    // 2^32 is the first value that does not fit; written wrapped, it would look like the
    // placeholder's four zeros.
    EXPECT_FALSE(stream.BackFillLength(0, uint64_t(1) << 32));
    EXPECT_EQ(errors.GetErrorId(), kMessagePsdTooLarge);
    EXPECT_NE(std::string(errors.GetErrorText()).find("PSB"), std::string::npos);
    // The save has failed: nothing more reaches the file.
    EXPECT_TRUE(stream.Failed());
    EXPECT_FALSE(stream.WriteUInt32(7));
    // Too large as well, yet the count stays at 1 because CheckFits32 tests Failed before the
    // value.
    EXPECT_FALSE(stream.WriteLength(1ull << 33));
    EXPECT_EQ(errors.GetErrorCount(), 1u);
    std::fclose(file);
    EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{0, 0, 0, 0}));

    // A PSB takes the same length.
    CError psbErrors;
    std::FILE* other = std::fopen((folder / "big.psb").c_str(), "wb");
    CPsdStream large(other, psbErrors);
    large.psb = true;
    ASSERT_TRUE(large.WriteLength(0));
    EXPECT_TRUE(large.BackFillLength(0, uint64_t(1) << 32));
    std::fclose(other);
    // 2^32 in eight big-endian bytes puts the 1 in the fourth byte.
    EXPECT_EQ(ReadAll(folder / "big.psb"), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(PsdStreamTest, FailedSeekWhileBackFillingFailsTheSave)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* file = fdopen(fds[1], "wb");
    ASSERT_TRUE(file);
    CError errors;
    CPsdStream stream(file, errors);
    // The pipe takes the bytes but cannot seek back to fill in the length.
    EXPECT_TRUE(stream.WriteUInt32(0));
    // WriteAt asks Tell for the current position first, and a pipe already refuses that.
    EXPECT_FALSE(stream.BackFillLength(0, 4));
    EXPECT_EQ(errors.GetErrorId(), kMessagePsdWriteFailed);
    EXPECT_TRUE(stream.Failed());
    // Closing flushes the buffered bytes, so the read end must still be open or the write would
    // raise SIGPIPE.
    std::fclose(file);
    close(fds[0]);
}

} // namespace
