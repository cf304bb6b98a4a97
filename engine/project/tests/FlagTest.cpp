/*
 * Checks flag keys, flags with their image locations, and the set that holds flags by key and
 * re-keys them when images are renumbered. A small in-memory directory plays the part of the
 * project: the set asks it for serials by image number and for images by serial. Keys carry a
 * zero-based image number plus a flag number and print one-based, so row 1, column 2, flag 17
 * reads "B3:17". Re-keying relies on an order of calls: serials are resolved while the old numbers
 * still hold, then images are renumbered, and UpdateKeys comes last.
 */
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace Vantor;

namespace {

// The column is zero-based while the text is one-based, so Number(3) prints as "4" and a flag 5 on
// it as "4:5".
CImageNumber Number(uint32_t column) { return CImageNumber(EImageNumberKind::Number, 0, column); }

// Images without a project, found by serial; numbers outside the grid are configurable.
class CImageDirectory : public IImageNumberInformation {
public:
    // The directory holds a reference in its list, so the raw pointer stays usable until Remove is
    // called for that image or the directory goes.
    CImage* Add(const CImageNumber& number)
    {
        auto image = MakeCounted<CImage>(nullptr);
        image->SetImageNumber(number);
        images.push_back(image);
        return image.Get();
    }
    // Drops the directory's reference and makes both look-ups miss the image. Flags already in a
    // set stay there, and their locations still carry the serial.
    void Remove(const CImage* image)
    {
        std::erase_if(images, [&](const auto& held) { return held.Get() == image; });
    }
    // Compares with the number the image has now, so a renumbered image is found under its new
    // number at once. The first match in order of adding wins.
    CSerialNumber GetImageSerial(const CImageNumber& number) const override
    {
        for (const auto& image : images)
            if (image->GetImageNumber() == number) return image->GetSerialNumber();
        return kNoImageSerial;
    }
    CImage* FindImage(CSerialNumber serial) const override
    {
        for (const auto& image : images)
            if (image->GetSerialNumber() == serial) return image.Get();
        return nullptr;
    }
    // Gives one answer for whatever number is asked about. UpdateKeys depends on it to decide
    // whether flags of a vanished image are kept (false) or dropped (true).
    bool IsNumberOutsideGrid(const CImageNumber&) const override { return outsideGrid; }

    std::vector<CSmartPtr<CImage>> images;
    bool outsideGrid = true;
};

// Turns the keys into text in the order the set lists them, so a comparison with a literal list
// checks content and order together.
std::vector<std::string> KeyTexts(const CFlagSet& set)
{
    std::vector<CFlagID> keys;
    set.GetAllFlagIDs(keys);
    std::vector<std::string> texts;
    for (const CFlagID& key : keys) texts.emplace_back(key.GetText());
    return texts;
}

TEST(FlagIDTest, TextIsTheImageNumberAColonAndTheFlagNumber)
{
    EXPECT_STREQ(CFlagID(Number(3), 5).GetText(), "4:5");
    EXPECT_STREQ(CFlagID(CImageNumber(1, 2), 17).GetText(), "B3:17");
}

TEST(FlagIDTest, TextOfTheLongestKeyIsCutToItsBuffer)
{
    // The text shows column plus one, so UINT32_MAX - 1 is the column with the longest number,
    // 4294967295. UINT32_MAX itself would wrap round to "0".
    const CImageNumber longest(UINT32_MAX, UINT32_MAX - 1);
    ASSERT_EQ(std::strlen(longest.GetText()), 17u);
    const CFlagID key(longest, UINT32_MAX);
    EXPECT_EQ(std::strlen(key.GetText()), CFlagID::kTextSize - 1);
    // The whole text would take 17 + 1 + 10 = 28 characters. The last digit of 4294967295 is lost
    // because the buffer keeps one place for the terminator.
    EXPECT_EQ(std::string(key.GetText()), std::string(longest.GetText()) + ":429496729");
}

TEST(FlagIDTest, ParsesKeysOfBothFormsAndRefusesOthers)
{
    struct Case {
        EImageNumberKind kind;
        const char* text;
        bool parsed;
        EImageNumberKind resultKind;
        uint32_t row, column, flag;
        const char* rest;
    };
    // Without a colon, the last two digits are the flag and the digits before them the image:
    // "405" is image 4, flag 5. For the row-and-column kind the image part splits once more at the
    // hundreds, so "10405" gives 104, which is row 1 and column index 3, and flag 5. With a colon
    // the flag number is read up to 32 bits and must have at least one digit.
    const Case cases[] = {
        {EImageNumberKind::Number, "405", true, EImageNumberKind::Number, 0, 3, 5, ""},
        {EImageNumberKind::RowColumn, "10405", true, EImageNumberKind::RowColumn, 1, 3, 5, ""},
        {EImageNumberKind::RowColumn, "B3:7 tail", true, EImageNumberKind::RowColumn, 1, 2, 7, " tail"},
        {EImageNumberKind::Number, "12:0", true, EImageNumberKind::Number, 0, 11, 0, ""},
        {EImageNumberKind::Number, "abc", false, EImageNumberKind::Unknown, 0, 0, 0, nullptr},
        {EImageNumberKind::RowColumn, "B3:", false, EImageNumberKind::Unknown, 0, 0, 0, nullptr},
        {EImageNumberKind::RowColumn, "B3:4294967296", false, EImageNumberKind::Unknown, 0, 0, 0, nullptr},
        {EImageNumberKind::Number, "99999999999", false, EImageNumberKind::Unknown, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Starts from a filled key, so the refused cases prove that a failed parse clears the old
        // image and flag number instead of leaving them behind.
        CFlagID key(CImageNumber(4, 4), 9);
        const char* end = key.Parse(c.kind, c.text);
        ASSERT_EQ(end != nullptr, c.parsed) << c.text;
        EXPECT_EQ(key.GetImageNumber().GetKind(), c.resultKind) << c.text;
        EXPECT_EQ(key.GetImageNumber().GetRowIndex(), c.row) << c.text;
        EXPECT_EQ(key.GetImageNumber().GetColumnIndex(), c.column) << c.text;
        EXPECT_EQ(key.GetFlagNumber(), c.flag) << c.text;
        // A refused text has no rest to compare; its expected rest is null.
        if (end) {
            EXPECT_STREQ(end, c.rest) << c.text;
        }
    }
}

TEST(FlagIDTest, OrdersByImageNumberThenFlagNumberAndIgnoresTheSerial)
{
    // The image number decides first: flag 9 of image 1 comes before flag 0 of image 2.
    EXPECT_TRUE(CFlagID(Number(0), 9) < CFlagID(Number(1), 0));
    EXPECT_FALSE(CFlagID(Number(1), 0) < CFlagID(Number(0), 9));
    // Flag numbers compare as numbers. As text, "2:10" would come before "2:2".
    EXPECT_TRUE(CFlagID(Number(1), 2) < CFlagID(Number(1), 10));

    CFlagID plain(CImageNumber(EImageNumberKind::Number, 0, 3), 5);
    CFlagID grid(CImageNumber(EImageNumberKind::RowColumn, 0, 3), 5);
    // The two keys now differ in kind and in serial, yet must count as one key. Otherwise a
    // look-up with a freshly built key, which has no serial, would miss the flag stored with one.
    grid.SetImageSerial(CSerialNumber(77));
    EXPECT_TRUE(plain == grid);
    EXPECT_FALSE(plain < grid || grid < plain);
}

TEST(FlagTest, CopyHasItsOwnLocationsWithTheSameImagesAndCoordinates)
{
    CFlag flag(CFlagID(Number(0), 1));
    flag.SetMarkerCode(4);
    flag.SetUserValue(8);
    flag.SetKind(1);
    // The executed state is set only to show below that a copy does not take it over.
    flag.AddLocation(CSerialNumber(5), {10, 20})->SetState(kFlagLocationExecuted);

    CFlag copy(flag);
    EXPECT_EQ(copy.GetMarkerCode(), 4);
    EXPECT_EQ(copy.GetUserValue(), 8);
    EXPECT_EQ(copy.GetKind(), 1);
    CFlagLocation* location = copy.FindLocation(CSerialNumber(5));
    ASSERT_NE(location, nullptr);
    // The copy needs a location object of its own, whose back pointer leads to the copy and not to
    // the original flag.
    EXPECT_NE(location, flag.FindLocation(CSerialNumber(5)));
    EXPECT_EQ(location->GetFlag(), &copy);
    EXPECT_EQ(location->GetPosition().x, 10);
    // Position and image serial are carried over, but the state starts again at 0.
    EXPECT_EQ(location->GetState(), 0u);
}

TEST(FlagTest, ImageSerialsAreListedOnceInLocationOrder)
{
    CFlag flag(CFlagID(Number(0), 1));
    flag.AddLocation(CSerialNumber(7), {});
    flag.AddLocation(CSerialNumber(3), {});
    flag.AddLocation(CSerialNumber(7), {});
    // The entry 99 is there to be lost: despite its name, AddImageSerialsTo replaces what the list
    // held.
    std::vector<CSerialNumber> serials{CSerialNumber(99)};
    flag.AddImageSerialsTo(serials);
    EXPECT_EQ(serials, (std::vector{CSerialNumber(7), CSerialNumber(3)}));
    // Of three locations, two lie in image 7 and one in image 3. Removing the latter leaves 2, and
    // removing null changes nothing.
    flag.RemoveLocation(flag.FindLocation(CSerialNumber(3)));
    flag.RemoveLocation(nullptr);
    EXPECT_EQ(flag.GetLocations().size(), 2u);
    EXPECT_EQ(flag.FindLocation(CSerialNumber(3)), nullptr);
}

class FlagSetTest : public ::testing::Test {
protected:
    // A flag of the key with a location in each image.
    CFlag* AddFlag(const CImageNumber& number, uint32_t flagNumber, std::initializer_list<CImage*> images)
    {
        // An existing key returns its present flag, so calling this twice with one key would add
        // further locations to the same flag.
        CFlag* flag = set.GetOrAddFlag(CFlagID(number, flagNumber));
        // Locations get x = 1, 2, 3 in the order of the images, which makes them distinguishable;
        // y is 2 throughout.
        double x = 1;
        for (CImage* image : images) flag->AddLocation(image->GetSerialNumber(), {x++, 2});
        return flag;
    }

    // Declared before the set, which is given its address, so the directory is built first and
    // destroyed last.
    CImageDirectory directory;
    CFlagSet set{&directory};
};

TEST_F(FlagSetTest, FindsFlagsAndLocationsByKeyAndImage)
{
    CImage* a = directory.Add(Number(0));
    CImage* b = directory.Add(Number(1));
    CFlag* flag = AddFlag(Number(0), 1, {a, b});
    EXPECT_EQ(set.GetOrAddFlag(CFlagID(Number(0), 1)), flag);
    EXPECT_EQ(set.FindFlag(CFlagID(Number(0), 1)), flag);
    EXPECT_EQ(set.FindFlag(CFlagID(Number(0), 2)), nullptr);
    // Locations keep the order of adding, so index 1 is the one in b.
    EXPECT_EQ(set.FindLocation(CFlagID(Number(0), 1), b->GetSerialNumber()), flag->GetLocations()[1].Get());
    EXPECT_EQ(set.FindLocation(CFlagID(Number(0), 2), b->GetSerialNumber()), nullptr);
    EXPECT_TRUE(set.RemoveFlag(CFlagID(Number(0), 1)));
    EXPECT_FALSE(set.RemoveFlag(CFlagID(Number(0), 1)));
}

TEST_F(FlagSetTest, ANewFlagOfABoundSetKnowsItsImageSerial)
{
    CImage* a = directory.Add(Number(0));
    // Image 1 is in the directory, but until the serials have been resolved a new flag's key
    // carries none.
    EXPECT_EQ(set.GetOrAddFlag(CFlagID(Number(0), 1))->GetKey().GetImageSerial(), kNoImageSerial);
    set.ResolveAllImageSerials();
    EXPECT_TRUE(set.IsBound());
    EXPECT_EQ(set.FindFlag(CFlagID(Number(0), 1))->GetKey().GetImageSerial(), a->GetSerialNumber());
    // Once the set is bound, a new key is looked up on creation. Image 6 does not exist, so the
    // key below keeps the "no image" serial.
    EXPECT_EQ(set.GetOrAddFlag(CFlagID(Number(0), 2))->GetKey().GetImageSerial(), a->GetSerialNumber());
    EXPECT_EQ(set.GetOrAddFlag(CFlagID(Number(5), 2))->GetKey().GetImageSerial(), kNoImageSerial);
}

TEST_F(FlagSetTest, CommonFlagsOfTwoImagesPairUpEntryByEntry)
{
    CImage* a = directory.Add(Number(0));
    CImage* b = directory.Add(Number(1));
    CImage* c = directory.Add(Number(2));
    AddFlag(Number(0), 1, {a, b});
    AddFlag(Number(0), 2, {a, c});
    // Adds b before a on purpose: the result lists must sort locations by image, not by their
    // position within the flag.
    AddFlag(Number(1), 0, {b, a});
    AddFlag(Number(1), 1, {b, c});
    AddFlag(Number(2), 0, {a, b, c});

    FlagLocationList inA, inB;
    // Flags 1:1, 2:0 and 3:0 lie in both a and b. Index i of both lists refers to the same flag,
    // so they must be read in step.
    set.GetCommonFlags(a->GetSerialNumber(), b->GetSerialNumber(), inA, inB);
    ASSERT_EQ(inA.size(), 3u);
    ASSERT_EQ(inB.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(inA[i].flag, inB[i].flag);
        EXPECT_EQ(inA[i].location->GetImageSerial(), a->GetSerialNumber());
        EXPECT_EQ(inB[i].location->GetImageSerial(), b->GetSerialNumber());
    }
    EXPECT_STREQ(inA[1].flag->GetKey().GetText(), "2:0");

    FlagLocationList la, lb, lc;
    // The first image is required, the other two are optional. A flag missing from one of them
    // still gets an entry there with a null location, which keeps the three lists equally long:
    // 1:2 has none in b, 2:1 none in a.
    set.GetFlagsOfThreeImages(c->GetSerialNumber(), a->GetSerialNumber(), b->GetSerialNumber(), la, lb, lc);
    ASSERT_EQ(la.size(), 3u); // 1:2, 2:1 and 3:0 lie in c and in a or b
    EXPECT_NE(lb[0].location, nullptr);
    EXPECT_EQ(lc[0].location, nullptr);
    EXPECT_EQ(lb[1].location, nullptr);

    FlagLocationList ofImage;
    set.GetFlagsOfImage(c->GetSerialNumber(), ofImage);
    EXPECT_EQ(ofImage.size(), 3u);
    // The null entry must disappear: b has locations in 1:1, 2:0, 2:1 and 3:0, which gives 4 and
    // not 5.
    std::vector<CSmartPtr<CFlag>> flags{nullptr};
    set.GetFlagsWithLocationIn(b->GetSerialNumber(), flags);
    EXPECT_EQ(flags.size(), 4u);
}

// Each case renumbers images and checks the keys afterwards.
TEST_F(FlagSetTest, UpdateKeysFollowsRenumberedImagesAndNeverLosesAFlag)
{
    struct Case {
        const char* name;
        bool outsideGrid;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Image 2 becomes 3 while a kept flag of the gone image 3 holds key 3:0 and 3:1: the moved
        // flag 2:0 takes the next free number of image 3.
        {"kept", false, {"1:4", "3:0", "3:1", "3:2", "3:7"}},
        // The flags of the gone image are dropped, so the moved flags keep their numbers.
        {"dropped", true, {"1:4", "3:0", "3:7"}},
    };
    for (const Case& c : cases) {
        CImageDirectory images;
        CFlagSet flags(&images);
        images.outsideGrid = c.outsideGrid;
        CImage* first = images.Add(Number(0));
        CImage* second = images.Add(Number(1));
        CImage* third = images.Add(Number(2));
        for (auto [image, number] : {std::pair{first, 4u}, {second, 0u}, {second, 7u}, {third, 0u}, {third, 1u}})
            flags.GetOrAddFlag(CFlagID(image->GetImageNumber(), number))->AddLocation(image->GetSerialNumber(), {});
        // Records the serials while the keys still match the numbers. Afterwards the number 3
        // belongs to another image, and only the serial tells which image a key meant.
        flags.ResolveAllImageSerials();

        // Frees number 3 for the second image. The pointer is not used again, since the
        // directory's reference is gone.
        images.Remove(third);
        second->SetImageNumber(Number(2));
        flags.UpdateKeys();

        // Flag 2:7 becomes 3:7 in both cases because nothing holds that key. Only 2:0 can collide,
        // and 3:0 and 3:1 being taken, it ends as 3:2.
        EXPECT_EQ(KeyTexts(flags), c.expected) << c.name;
        size_t locations = 0;
        for (const auto& [key, flag] : flags.GetFlags()) {
            // The number is stored twice, as the map's key and within the flag, and a move has to
            // change both.
            EXPECT_TRUE(key == flag->GetKey()) << c.name;
            if (flag->FindLocation(second->GetSerialNumber())) ++locations;
        }
        // Both flags of the renumbered image must survive, whichever numbers they ended up with.
        EXPECT_EQ(locations, 2u) << c.name;
    }
}

TEST_F(FlagSetTest, SwappedImageNumbersSwapTheirFlags)
{
    CImage* a = directory.Add(Number(0));
    CImage* b = directory.Add(Number(1));
    AddFlag(Number(0), 0, {a});
    AddFlag(Number(1), 0, {b});
    set.ResolveAllImageSerials();
    // Each new key is still occupied by the other image's flag. Moving the flags one at a time
    // would find a false collision and give one of them a new flag number, so the expected keys
    // are exactly 1:0 and 2:0.
    a->SetImageNumber(Number(1));
    b->SetImageNumber(Number(0));
    set.UpdateKeys();
    EXPECT_EQ(KeyTexts(set), (std::vector<std::string>{"1:0", "2:0"}));
    // The key texts alone look the same as before the swap; the locations show that the flags
    // really changed places.
    EXPECT_NE(set.FindLocation(CFlagID(Number(1), 0), a->GetSerialNumber()), nullptr);
    EXPECT_NE(set.FindLocation(CFlagID(Number(0), 0), b->GetSerialNumber()), nullptr);
}

TEST_F(FlagSetTest, AssignedSetHasEqualFlagsInSeparateObjects)
{
    CImage* a = directory.Add(Number(0));
    AddFlag(Number(0), 3, {a});
    CFlagSet other;
    // Flag 10:9 must be gone afterwards, as Assign replaces the content and does not merge.
    other.GetOrAddFlag(CFlagID(Number(9), 9));
    other.Assign(set);

    EXPECT_EQ(KeyTexts(other), KeyTexts(set));
    CFlagLocation* copied = other.FindLocation(CFlagID(Number(0), 3), a->GetSerialNumber());
    CFlagLocation* original = set.FindLocation(CFlagID(Number(0), 3), a->GetSerialNumber());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, original);
    // Moves the copied location; the original keeps x = 1 from AddFlag, which proves that nothing
    // is shared.
    copied->SetPosition({50, 60}, 0);
    EXPECT_EQ(original->GetX(), 1);
    EXPECT_FALSE(other.IsBound());
}

TEST_F(FlagSetTest, MarkAllLocationsSetsTheExecutedBitOnEveryLocation)
{
    CImage* a = directory.Add(Number(0));
    CImage* b = directory.Add(Number(1));
    // One location already has the shown bit, so that the last check can tell adding a bit from
    // overwriting the state.
    AddFlag(Number(0), 0, {a, b})->GetLocations()[0]->SetState(kFlagLocationShown);
    AddFlag(Number(0), 1, {b});
    set.MarkAllLocations();
    for (const auto& [key, flag] : set.GetFlags())
        for (const auto& location : flag->GetLocations())
            EXPECT_TRUE(location->GetState() & kFlagLocationExecuted);
    EXPECT_TRUE(set.FindFlag(CFlagID(Number(0), 0))->GetLocations()[0]->GetState() & kFlagLocationShown);
}

} // namespace
