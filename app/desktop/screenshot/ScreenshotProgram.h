// What every screenshot program of the desktop's windows starts with: the shared start (a private
// runtime folder, the guarded application, its folder arguments, the last one the folder the
// screenshots go to, made when missing), the program's display name and the engine's tile memory.
// Header only.
#pragma once

#include "app/desktop/GuardedApplication.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/project/Application.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Screenshots.h"

#include <QApplication>

#include <filesystem>

class CScreenshotProgram : public Testing::CScreenshotStart<CGuardedApplication> {
public:
    // folders: how many folder arguments the program takes; usage names them.
    CScreenshotProgram(int& argc, char** argv, int folders, const char* usage)
        : CScreenshotStart(argc, argv, folders, usage)
    {
        QApplication::setApplicationDisplayName(QStringLiteral("Quilvant 3 Trial"));
        if (IsReady()) Vantor::CApplication::GetInstance().CreateTileMemoryManager(256);
    }

    const std::filesystem::path& Folder(size_t index) const { return Argument(index); }
};

// The engine's image and project file services and the panorama projects.
inline void InstallScreenshotFileServices()
{
    Vantor::BitmapIO::InstallImageFileServices();
    Vantor::Documents::InstallDocumentFileServices();
    Vantor::RegisterPanoramaStitchingProjectTypes();
}
