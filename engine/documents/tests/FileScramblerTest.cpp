#include "engine/documents/FileScrambler.h"

#include "engine/documents/DocumentFileForm.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Vantor;

namespace {

std::string TransformText(std::string_view text)
{
    CFileScrambler scrambler;
    std::string out;
    scrambler.Transform(text, out);
    return out;
}

} // namespace

// The constants are part of the file format: a change makes every scrambled file unreadable.
TEST(FileScrambler, GoldenKeystreamStartsWithTheFirstStepAfterTheSeed)
{
    CFileScrambler scrambler;
    scrambler.Next();
    scrambler.Reset();
    EXPECT_EQ(scrambler.Next(), 0x69C614D8u);
    EXPECT_EQ(scrambler.Next(), 0x90E41257u);
    EXPECT_EQ(scrambler.Next(), 0x41D18BCAu);

    EXPECT_EQ(TransformText("<?xml"), std::string("\xE4\x68\xB2\xCC\xE0"));
}

TEST(FileScrambler, ScramblingTwiceGivesEveryByteBack)
{
    std::string text;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
    text += "\n\r\n";

    const std::string scrambled = TransformText(text);
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(TransformText(scrambled), text);

    // The stream form reads in blocks; it must give the same bytes across block ends.
    std::istringstream input(scrambled);
    std::ostringstream output;
    CFileScrambler scrambler;
    scrambler.Transform(input, output);
    EXPECT_EQ(output.str(), text);
}

TEST(FileScrambler, EmptyInputGivesEmptyOutput)
{
    EXPECT_EQ(TransformText(""), "");
    std::istringstream input("");
    std::ostringstream output;
    CFileScrambler scrambler;
    scrambler.Transform(input, output);
    EXPECT_EQ(output.str(), "");
}

TEST(FileScrambler, AScrambledFileIsReadBackBlockByBlock)
{
    // Longer than one block of the stream, and not a whole number of blocks.
    std::string text;
    for (int i = 0; text.size() < 150000; ++i) text += "<line number=\"" + std::to_string(i) + "\"/>\n";
    for (const std::string& plain : {text, std::string()}) {
        std::istringstream file(MakeScrambledFile(plain));
        ASSERT_EQ(Documents::ReadFormMark(file), kScrambledFileMark);
        Documents::CUnscrambledStream stream(file);
        std::ostringstream read;
        if (!plain.empty()) read << stream.rdbuf();
        EXPECT_EQ(read.str(), plain);
        EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
    }
}
