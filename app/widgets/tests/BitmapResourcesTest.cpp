/*
 * Checks that a bitmap is loaded from the current resource bundle by its number, using a bundle
 * written to a temporary folder. A good picture, a file that is no picture and an unknown number
 * are tried in turn.
 */
#include "app/widgets/BitmapResources.h"

#include "engine/foundation/ResourceModule.h"
#include "testing/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(BitmapResources, ABitmapIsTheBundlesPngOfItsId)
{
    Testing::CTempFolder bundle;
    std::ofstream(bundle / "strings.txt") << "1\tx\n";
    std::filesystem::create_directories(bundle / "resources" / "2");
    QImage png(5, 3, QImage::Format_RGB32);
    png.fill(QColor(10, 20, 30));
    // The file name has no extension, so the format must be named.
    ASSERT_TRUE(png.save(QString::fromStdString((bundle / "resources" / "2" / "140").string()), "PNG"));
    std::ofstream(bundle / "resources" / "2" / "141") << "not a picture";
    // The module is shared by the process. Only EXPECT checks follow, which do not leave the test,
    // so the restore at the end is reached.
    auto previous = Vantor::SetCurrentResourceModule(Vantor::CResourceModule::Load(bundle.Path()));

    const QPixmap found = LoadBitmapResource(140);
    EXPECT_EQ(found.size(), QSize(5, 3));
    EXPECT_EQ(found.toImage().pixelColor(4, 2), QColor(10, 20, 30));
    EXPECT_TRUE(LoadBitmapResource(141).isNull());
    EXPECT_TRUE(LoadBitmapResource(4711).isNull()); // in neither the bundle nor the built-in copy
    Vantor::SetCurrentResourceModule(previous);
}

} // namespace
