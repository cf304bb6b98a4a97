/*
 * Checks where an image's auxiliary information comes from: a separate .xii file beside the image,
 * or else the maker note in its tags. Both hold the same XML document, so the tests store it with
 * the writers and read it back through ReadImageAuxiliaryInformation. A usable file comes before
 * the maker note, an unusable one is passed over, and with neither source the result is empty.
 */
#include "engine/documents/ImageAuxiliaryInformation.h"

#include "engine/bitmapio/TagMap.h"
#include "engine/documents/AuxiliaryImageInformationFile.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

// The two differ in rectangle and in kind (1 and 4), so a result shows which source it was read
// from.
const CAuxiliaryImageInformation kFromMakerNote(CQuadrilateral::FromRect(-180, -90, 180, 90), 1);
const CAuxiliaryImageInformation kFromFile(CQuadrilateral::FromRect(0, -30, 120, 30), 4);

} // namespace

TEST(ImageAuxiliaryInformation, FileNameIsTheFullImageNameWithXiiAdded)
{
    EXPECT_EQ(GetAuxiliaryImageInformationFileName("/data/pano.final.jpg"), "/data/pano.final.jpg.xii");
}

TEST(ImageAuxiliaryInformation, MakerNoteHoldsTheDocumentBytes)
{
    CTagMap metadata;
    ASSERT_TRUE(SetAuxiliaryImageInformationMakerNote(metadata, kFromMakerNote));
    const CTag* note = metadata.GetTag(kTagExifMakerNote);
    ASSERT_NE(note, nullptr);

    CError errors;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(WriteAuxiliaryImageInformationToBuffer(expected, kFromMakerNote, errors));
    const auto bytes = note->GetBytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST(ImageAuxiliaryInformation, MakerNoteIsReadWhenNoFileExists)
{
    Testing::CTempFolder folder;
    const auto image = folder / "pano.jpg";
    CTagMap metadata;
    ASSERT_TRUE(SetAuxiliaryImageInformationMakerNote(metadata, kFromMakerNote));

    const auto read = ReadImageAuxiliaryInformation(image, metadata);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetQuadrilateral(), kFromMakerNote.GetQuadrilateral());
    EXPECT_EQ(read->GetProjectionKind(), 1);
}

TEST(ImageAuxiliaryInformation, FileWinsOverTheMakerNoteUnlessItIsUnusable)
{
    Testing::CTempFolder folder;
    const auto image = folder / "pano.jpg";
    CTagMap metadata;
    ASSERT_TRUE(SetAuxiliaryImageInformationMakerNote(metadata, kFromMakerNote));
    CError errors;
    ASSERT_TRUE(WriteAuxiliaryImageInformationFile(GetAuxiliaryImageInformationFileName(image), kFromFile, errors));

    auto read = ReadImageAuxiliaryInformation(image, metadata);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetQuadrilateral(), kFromFile.GetQuadrilateral());
    EXPECT_EQ(read->GetProjectionKind(), 4);

    // Replaces the good file; the temporary stream closes at the end of the statement, so the text
    // is on disk before the next read.
    std::ofstream(GetAuxiliaryImageInformationFileName(image), std::ios::binary) << "not xml";
    read = ReadImageAuxiliaryInformation(image, metadata);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetProjectionKind(), 1);
}

TEST(ImageAuxiliaryInformation, NothingWithoutFileOrUsableMakerNote)
{
    Testing::CTempFolder folder;
    const auto image = folder / "pano.jpg";
    CTagMap metadata;
    EXPECT_FALSE(ReadImageAuxiliaryInformation(image, metadata));

    // The zero bytes inside are data, so the size is taken from the array: nine bytes, counting
    // the literal's own terminator.
    const char foreign[] = "OLYMP\0\x01\x00";
    ASSERT_TRUE(metadata.SetTag(kTagExifMakerNote, foreign, sizeof foreign, kTagTypeByte));
    EXPECT_FALSE(ReadImageAuxiliaryInformation(image, metadata));
}
