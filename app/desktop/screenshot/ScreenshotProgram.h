// What every screenshot program of the desktop's windows starts with: a private runtime folder, the
// application under the program's display name, its folder arguments (the last one the folder the
// screenshots go to, made when missing) and the engine's tile memory. Header only.
#pragma once

#include "app/desktop/GuardedApplication.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/RuntimeFolder.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <vector>

class CScreenshotProgram {
public:
    // folders: how many folder arguments the program takes; usage names them.
    CScreenshotProgram(int& argc, char** argv, int folders, const char* usage)
        : m_runtime((Testing::MakePrivateRuntimeFolder(), 0)), m_application(argc, argv)
    {
        QApplication::setApplicationDisplayName(QStringLiteral("Quilvant 3 Trial"));
        if (argc != folders + 1) {
            std::fprintf(stderr, "usage: %s %s\n", std::filesystem::path(argv[0]).filename().c_str(), usage);
            return;
        }
        for (int i = 1; i < argc; ++i) m_folders.emplace_back(argv[i]);
        std::filesystem::create_directories(m_folders.back());
        Vantor::CApplication::GetInstance().CreateTileMemoryManager(256);
    }

    // False (after a usage line on standard error) when the arguments were not the folders asked for.
    bool IsReady() const { return !m_folders.empty(); }
    const std::filesystem::path& Folder(size_t index) const { return m_folders[index]; }
    const std::filesystem::path& Shots() const { return m_folders.back(); }

private:
    int m_runtime; // the runtime folder is made before the application starts
    CGuardedApplication m_application;
    std::vector<std::filesystem::path> m_folders;
};

// The engine's image and project file services and the panorama projects.
inline void InstallScreenshotFileServices()
{
    Vantor::BitmapIO::InstallImageFileServices();
    Vantor::Documents::InstallDocumentFileServices();
    Vantor::RegisterPanoramaStitchingProjectTypes();
}
