// Loading a batch-cropping project file of 2000, 8000 and 16000 images (four corner flags each,
// every image naming one small picture): the time should grow in step with the image count.
// HOME, the XDG folders and the QUILVANT folders point into a private temporary folder.
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectFileServices.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

// The static local runs its initialiser on the first call only, so that call creates the folder
// and sets the variables, and later calls just return the same path. Code that reads these
// variables has to run after the first call.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "quilvant-bench-XXXXXX").string();
        // mkdtemp replaces the X characters inside pattern itself, so on success pattern already
        // holds the path that was made. On failure the general temporary folder is used instead.
        const fs::path made = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "QUILVANT_CONFIG_HOME",
                                "QUILVANT_MACHINE_CONFIG", "QUILVANT_CACHE_HOME", "QUILVANT_DATA_HOME"}) {
            // Each variable gets a subfolder named after itself, such as HOME inside the new
            // folder; the final 1 of setenv replaces a value inherited from the shell.
            fs::create_directories(made / var);
            ::setenv(var, (made / var).c_str(), 1);
        }
        return made;
    }();
    return folder;
}

fs::path WritePicture()
{
    const fs::path path = Folder() / "page.png";
    // The bitmap below is created with a null manager, so a default one is put in place first
    // unless the process already has one.
    if (!GetDefaultTileMemoryManager()) SetDefaultTileMemoryManager(MakeCounted<CTileMemoryManager>(64));
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create({40, 30}, kPixelGrey8, 0, nullptr, errors);
    auto view = bitmap->CreateView(0, 0, 0);
    CBitmapFileSaveArguments arguments;
    arguments.InitFromBitmap(*bitmap);
    arguments.fileName = path.string();
    arguments.SetFormatName("png");
    BitmapIO::SaveBitmap(*view, errors, {0, 0}, {40, 30}, nullptr, arguments, nullptr);
    return path;
}

fs::path WriteProject(int64_t images)
{
    // Static, so the three project sizes share one picture and only the first call pays for
    // writing it.
    static const fs::path picture = WritePicture();
    const fs::path path = Folder() / ("project-" + std::to_string(images) + ".xqv");
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<vantorProject>\n"
        << "\t<projectType>9</projectType>\n";
    for (int64_t number = 1; number <= images; ++number) {
        out << "\t<image>\n\t\t<imageNumber>" << number << "</imageNumber>\n\t\t<filename>" << picture.string()
            << "</filename>\n\t\t<originalWidth>40</originalWidth>\n\t\t<originalHeight>30</originalHeight>\n";
        // The corners lie 5 pixels inside the 40 x 30 picture: 35 is 40 - 5 and 25 is 30 - 5. Flag
        // IDs join image number and corner, so image 7 has 7:0 to 7:3.
        const int corners[4][2] = {{5, 5}, {35, 5}, {5, 25}, {35, 25}};
        for (int flag = 0; flag < 4; ++flag)
            out << "\t\t<flag><flagID>" << number << ":" << flag << "</flagID><location>" << corners[flag][0] << ","
                << corners[flag][1] << "</location></flag>\n";
        out << "\t</image>\n";
    }
    out << "</vantorProject>\n";
    return path;
}

void LoadProjectOfImages(benchmark::State& state)
{
    // Called for its side effect: the environment must be redirected before the services and the
    // application object are set up.
    Folder();
    Documents::InstallDocumentFileServices();
    RegisterBatchCroppingProjectType();
    CApplication& application = CApplication::GetInstance();
    const fs::path path = WriteProject(state.range(0));
    for (auto _ : state) {
        // Report and project live inside the loop body, so releasing the loaded project counts
        // towards the measured time as well as loading it.
        CError report;
        CSmartPtr<IProject> project = LoadProjectFile(path.string(), application, report);
        if (!project) state.SkipWithError("the project did not load");
        benchmark::DoNotOptimize(project.Get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// One load per size. Linear growth makes 8000 images take about four times as long as 2000, while
// quadratic growth would take sixteen times.
BENCHMARK(LoadProjectOfImages)->Arg(2000)->Arg(8000)->Arg(16000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
