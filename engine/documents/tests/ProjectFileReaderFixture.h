// The fixture of the project reading tests: an application whose factory makes projects of the
// families in m_ownClassFamilies of their own class (registered as the program registers them) and
// stand-in projects of every other type, a temporary folder for the files, local time in UTC, and
// small helpers for documents, messages and TIFF pictures.
#pragma once

#include "ProjectFileTestSupport.h"

#include "engine/documents/ProjectFileReader.h"
#include "engine/documents/tests/LegacyArchiveWriter.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/tests/ApplicationTestSupport.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <string>
#include <vector>

namespace ProjectFileTesting {

inline constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";

// A project document with the body inside its root element.
inline std::string Document(const std::string& body)
{
    return std::string(kDeclaration) + "<vantorProject>\n" + body + "</vantorProject>\n";
}

// A small grey TIFF picture of the size.
inline void WriteTiff(const std::string& path, uint32_t width, uint32_t height)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint8_t> row(width, 128);
    for (uint32_t y = 0; y < height; ++y) TIFFWriteScanline(tiff, row.data(), y, 0);
    TIFFClose(tiff);
}

// The message numbers of the report's warnings (errors), in order.
inline std::vector<int32_t> WarningIds(const CError& error)
{
    std::vector<int32_t> ids;
    for (size_t i = 0; i < error.GetWarningCount(); ++i) ids.push_back(error.GetWarningIdAt(i));
    return ids;
}
inline std::vector<int32_t> ErrorIds(const CError& error)
{
    std::vector<int32_t> ids;
    for (size_t i = 0; i < error.GetErrorCount(); ++i) ids.push_back(error.GetErrorIdAt(i));
    return ids;
}

class ProjectFileReaderTest : public ::testing::Test {
protected:
    ProjectFileReaderTest()
        : m_application(MakeCounted<CApplication>(m_settings.Environment([this](uint32_t type) -> CSmartPtr<IProject> {
              if (GetProjectFamily(type) & m_ownClassFamilies) return CreateBuiltInProject(type);
              auto project = MakeCounted<CSavedProject>(type);
              project->hasOptions = true;
              return project;
          })))
    {
        RegisterBatchCroppingProjectType();
        RegisterPanoramaStitchingProjectTypes();
        RegisterLensWizardProjectTypes();
        RegisterMosaicStitchingProjectType();
    }

    // Reads the bytes as the project file p.zeb of the temporary folder.
    CSmartPtr<IProject> Read(const std::string& bytes, CError& error)
    {
        LegacyTesting::WriteFile(m_folder / "p.zeb", bytes);
        return ReadProjectFile((m_folder / "p.zeb").string(), *m_application, error);
    }
    static bool HasWarning(const CError& error, int32_t id)
    {
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            if (error.GetWarningIdAt(i) == id) return true;
        return false;
    }
    static bool HasError(const CError& error, int32_t id)
    {
        for (size_t i = 0; i < error.GetErrorCount(); ++i)
            if (error.GetErrorIdAt(i) == id) return true;
        return false;
    }

    // Families whose projects the factory makes of their own class.
    uint32_t m_ownClassFamilies = kFamilyBatchCropping;
    AppTest::CIsolatedSettings m_settings;
    CSmartPtr<CApplication> m_application;
    Testing::CTempFolder m_folder;
    CUtcTimeZone m_utc;
};

} // namespace ProjectFileTesting
