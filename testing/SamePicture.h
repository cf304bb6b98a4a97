// Comparing saved pictures in tests: a file's bytes, and whether two image files hold the same
// picture pixel for pixel (their metadata may differ).
#pragma once

#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Testing {

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::stringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

// Success when both files hold the same picture, pixel for pixel; else the first difference.
inline ::testing::AssertionResult SamePixels(const std::filesystem::path& a, const std::filesystem::path& b)
{
    Vantor::CError errors;
    const auto first = Vantor::BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, a.string(), nullptr);
    const auto second = Vantor::BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, b.string(), nullptr);
    if (!first || !second) return ::testing::AssertionFailure() << "unreadable: " << errors.GetErrorText();
    if (first->GetWidth() != second->GetWidth() || first->GetHeight() != second->GetHeight() ||
        first->GetPixelKind() != second->GetPixelKind())
        return ::testing::AssertionFailure() << "sizes or kinds differ";
    const auto viewA = first->CreateView(0, 0, 0);
    const auto viewB = second->CreateView(0, 0, 0);
    const size_t pixelBytes = size_t(Vantor::GetBytesPerPixel(first->GetPixelKind()));
    for (int32_t y = 0; y < first->GetHeight(); ++y)
        for (int32_t x = 0; x < first->GetWidth(); ++x)
            if (std::memcmp(viewA->GetPixelAddress({x, y}), viewB->GetPixelAddress({x, y}), pixelBytes) != 0)
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " differs";
    return ::testing::AssertionSuccess();
}

} // namespace Testing
