// The fixture of the image tests: images of a test project over files in a temporary folder, read
// and written by the raw test library.
#pragma once

#include "engine/project/tests/ProjectTestSupport.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace ProjectTesting {

class ImageTestFixture : public ::testing::Test {
protected:
    void SetUp() override { RawLibrary(); }

    std::string Path(const char* name) { return (temp.Path() / name).string(); }

    // An image numbered 0, 0 of the file.
    CSmartPtr<CImage> ImageOfFile(const std::string& path)
    {
        auto image = MakeCounted<CImage>(&project);
        image->SetImageNumber(CImageNumber(EImageNumberKind::Number, 0, 0));
        image->SetFileName(path);
        return image;
    }

    CTestTileMemory memory;
    ::Testing::CTempFolder temp;
    CTestProject project;
};

} // namespace ProjectTesting
