// Test support for batch runs: small grey PNG pictures whose every pixel is known, and
// batch-cropping project files over them.
#pragma once

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace BatchTesting {

namespace fs = std::filesystem;

// The grey value of picture `seed` at (x, y): never 0, different along a row.
inline uint8_t SourceValue(int32_t seed, int32_t x, int32_t y)
{
    return uint8_t(1 + (x + 7 * y + 31 * seed) % 250);
}

// Gives the test tile memory of its own while it lives.
class CTestTileMemory {
public:
    CTestTileMemory() : m_previous(Vantor::GetDefaultTileMemoryManager())
    {
        Vantor::SetDefaultTileMemoryManager(m_manager);
    }
    ~CTestTileMemory() { Vantor::SetDefaultTileMemoryManager(m_previous); }

private:
    Vantor::CSmartPtr<Vantor::CTileMemoryManager> m_previous;
    Vantor::CSmartPtr<Vantor::CTileMemoryManager> m_manager = Vantor::MakeCounted<Vantor::CTileMemoryManager>(64);
};

inline void WriteGreyPng(const fs::path& path, int32_t width, int32_t height, int32_t seed)
{
    using namespace Vantor;
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create({width, height}, kPixelGrey8, 0, nullptr, errors);
    ASSERT_TRUE(bitmap) << errors.GetErrorText();
    auto view = bitmap->CreateView(0, 0, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) *view->GetPixelAddress({x, y}) = SourceValue(seed, x, y);
    CBitmapFileSaveArguments arguments;
    arguments.InitFromBitmap(*bitmap);
    arguments.fileName = path.string();
    arguments.SetFormatName("png");
    ASSERT_TRUE(BitmapIO::SaveBitmap(*view, errors, {0, 0}, {width, height}, nullptr, arguments, nullptr))
        << errors.GetErrorText();
}

// Counts the pixels of the picture file that differ from picture `seed` cut at (left, top); -1
// when it cannot be read or has another size.
inline int32_t CountWrongPixels(const fs::path& path, int32_t width, int32_t height, int32_t seed, int32_t left,
                                int32_t top)
{
    using namespace Vantor;
    CError errors;
    auto bitmap = BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, path.string(), nullptr);
    if (!bitmap || bitmap->GetWidth() != width || bitmap->GetHeight() != height) return -1;
    auto view = bitmap->CreateView(0, 0, 0);
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (*view->GetPixelAddress({x, y}) != SourceValue(seed, left + x, top + y)) ++wrong;
    return wrong;
}

struct SCropImage {
    fs::path path;
    int32_t width = 0;
    int32_t height = 0;
    // The crop as left, top, right, bottom in pixels (y down); none when right <= left: the
    // project file then holds no flags for the image.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A plain batch-cropping project file. Flag locations are stored with y from the bottom.
inline void WriteCroppingProject(const fs::path& path, const std::vector<SCropImage>& images,
                                 const std::string& suffix = "_crop")
{
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<vantorProject>\n"
        << "\t<projectType>9</projectType>\n\t<fileSuffix>" << suffix << "</fileSuffix>\n";
    for (size_t i = 0; i < images.size(); ++i) {
        const SCropImage& image = images[i];
        const size_t number = i + 1;
        out << "\t<image>\n\t\t<imageNumber>" << number << "</imageNumber>\n\t\t<filename>" << image.path.string()
            << "</filename>\n\t\t<originalWidth>" << image.width << "</originalWidth>\n\t\t<originalHeight>"
            << image.height << "</originalHeight>\n";
        if (image.right > image.left) {
            const int32_t corners[4][2] = {{image.left, image.bottom},
                                           {image.right, image.bottom},
                                           {image.left, image.top},
                                           {image.right, image.top}};
            for (int flag = 0; flag < 4; ++flag)
                out << "\t\t<flag><flagID>" << number << ":" << flag << "</flagID><location>" << corners[flag][0]
                    << "," << image.height - corners[flag][1] << "</location></flag>\n";
        }
        out << "\t</image>\n";
    }
    out << "</vantorProject>\n";
}

} // namespace BatchTesting
