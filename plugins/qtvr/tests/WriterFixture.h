// The plug-in as the program uses it: the built library loaded by its path, its export called with
// the twelve parameters, in a fresh folder per test.
#pragma once

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace QtvrTest {

using VRPanoFunction = int (*)(const char*, const char*, const char*, const char*, int, int, int, double, double,
                               int, int, int);

class CWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();

    struct SCall {
        std::string hotSpotImage;
        int quality = 4;
        int codec = 2;
        double panRange = 360;
        double startOffset = 0;
        int viewWidth = 320, viewHeight = 240;
    };
    // The export on image.bmp, writing tiles.mov and the movie (x.mov unless named).
    int Write(const SCall& call, const std::string& movie = "x.mov");
    std::filesystem::path Path(const std::string& name) const { return m_folder / name; }
    // The names in the test's folder.
    std::set<std::string> Names() const;

    Testing::CTempFolder m_folder;
    static void* s_library;
    static VRPanoFunction s_export;
};

} // namespace QtvrTest
