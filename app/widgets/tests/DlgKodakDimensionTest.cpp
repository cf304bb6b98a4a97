/*
 * Checks that the dialog lists the stored sizes of an image, starts with the first, and keeps the
 * memory label and the returned size in step with the chosen row.
 */
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgKodakDimension.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

Vantor::CBitmapFileInformation ThreeSizes()
{
    Vantor::CBitmapFileInformation information;
    information.bitsPerPixel = 24;
    information.storedResolutions = {{192, 128}, {384, 256}, {768, 512}};
    return information;
}

TEST(StoredSizeDialog, ListsTheStoredSizesWithTheMemoryOfTheChosenOne)
{
    const Vantor::CBitmapFileInformation information = ThreeSizes();
    CDlgKodakDimension dialog("/photos/scan.pcd", information);
    auto* sizes = FindControlAs<QComboBox>(&dialog, kControlStoredSizes);
    auto* memory = FindControlAs<QLabel>(&dialog, kControlStoredSizeMemory);
    ASSERT_TRUE(sizes && memory);
    ASSERT_EQ(sizes->count(), 3);
    EXPECT_TRUE(sizes->itemText(0).contains(QStringLiteral("192")));
    EXPECT_TRUE(sizes->itemText(2).contains(QStringLiteral("512")));
    EXPECT_EQ(FindControlAs<QLabel>(&dialog, kControlStoredSizeFile)->text(), QStringLiteral("scan.pcd"));
    // 192 * 128 pixels of 3 bytes are 73728 bytes, 72 KB; the third size gives 1152 KB in the same
    // way.
    EXPECT_EQ(memory->text(), QStringLiteral("72 KB"));
    EXPECT_EQ(dialog.GetSelectedSize().x, 192); // OK without touching the list: the first size

    sizes->setCurrentIndex(2);
    EXPECT_EQ(memory->text(), QStringLiteral("1152 KB"));
    EXPECT_EQ(dialog.GetSelectedSize().x, 768);
    EXPECT_EQ(dialog.GetSelectedSize().y, 512);
}

TEST(StoredSizeDialog, MemoryOfLargeSizesDoesNotOverflow)
{
    // The first size has 2.4 billion bits, more than a signed 32-bit integer holds, and the second
    // already 2.5 billion pixels. Fractions are dropped: 300000000 / 1024 is 292968.75.
    EXPECT_EQ(StoredSizeKilobytes({10000, 10000}, 24), 292968);
    EXPECT_EQ(StoredSizeKilobytes({50000, 50000}, 48), 14648437);
}

} // namespace
