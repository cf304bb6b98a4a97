#include "app/startup/ShellRegistration.h"

#include "engine/foundation/ResourceModule.h"
#include "engine/foundation/files/NewFileMode.h"
#include "engine/foundation/files/PosixFile.h"
#include "platform/xdg/DesktopOpener.h"
#include "platform/xdg/XdgFolders.h"

#include <sys/wait.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>


namespace fs = std::filesystem;

namespace {

constexpr int32_t kIconProgram = 106;

constexpr std::string_view kMimeTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-quilvant-project">
    <comment>Quilvant project</comment>
    <sub-class-of type="application/xml"/>
    <generic-icon name="quilvant"/>
    <glob pattern="*.xqv"/>
    <root-XML namespaceURI="" localName="vantorProject"/>
  </mime-type>
  <mime-type type="application/x-quilvant-project-scrambled">
    <comment>Quilvant scrambled project</comment>
    <generic-icon name="quilvant"/>
    <glob pattern="*.zeb"/>
  </mime-type>
  <mime-type type="application/x-quilvant-project-binary">
    <comment>Quilvant 2 project</comment>
    <generic-icon name="quilvant"/>
    <glob pattern="*.ovk"/>
  </mime-type>
  <mime-type type="application/x-quilvant-lens">
    <comment>Quilvant lens definition</comment>
    <sub-class-of type="application/xml"/>
    <glob pattern="*.lens"/>
    <root-XML namespaceURI="" localName="vantorLens"/>
  </mime-type>
  <mime-type type="application/x-quilvant-image-information">
    <comment>Quilvant image information</comment>
    <sub-class-of type="application/xml"/>
    <glob pattern="*.xii"/>
  </mime-type>
</mime-info>
)";

// The entry's lines after Exec= (the packaged entry has the same ones).
constexpr std::string_view kDesktopEntryHead = "[Desktop Entry]\nType=Application\nName=Quilvant\n"
                                               "GenericName=Panorama Stitcher\n"
                                               "Comment=Stitch overlapping photographs into panoramas and mosaics\n";
constexpr std::string_view kDesktopEntryTail =
    "Icon=quilvant\nTerminal=false\nCategories=Graphics;Photography;\n"
    "MimeType=application/x-quilvant-project;application/x-quilvant-project-scrambled;"
    "application/x-quilvant-project-binary;\n";

fs::path DesktopEntryFile()
{
    return Platform::XdgDataHome() / "applications" / "quilvant.desktop";
}

fs::path MimeFolder()
{
    return Platform::XdgDataHome() / "mime";
}

fs::path MimeTypesFile()
{
    return MimeFolder() / "packages" / "quilvant.xml";
}

fs::path IconFile()
{
    return Platform::XdgDataHome() / "icons" / "hicolor" / "32x32" / "apps" / "quilvant.png";
}

bool WriteWhole(const fs::path& file, std::string_view text, Vantor::CError& report)
{
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (!error && !Vantor::ReplaceFileContent(file.string(), std::string(text), Vantor::GetNewFileMode(file.string())))
        error = std::error_code(errno, std::generic_category());
    if (!error) return true;
    report.AddErrorFormatted(kMessageShellFileFailed, file.string(), error.message());
    return false;
}

// Brings the user's mime database up to date with the system's tool; quietly nothing when it is
// missing.
void UpdateMimeDatabase()
{
    const pid_t child = Platform::SpawnProgram("/usr/bin/update-mime-database", {MimeFolder().string()});
    if (child < 0) return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::string MakeDesktopEntryText(const fs::path& program)
{
    const std::string path = fs::absolute(program).lexically_normal().string();
    if (path.find_first_of("\"\\$`%\r\n") != std::string::npos) return {};
    return std::string(kDesktopEntryHead) + "Exec=\"" + path + "\" %f\n" + std::string(kDesktopEntryTail);
}

std::string MakeMimeTypesText()
{
    return std::string(kMimeTypes);
}

bool WriteShellTypeFiles(const fs::path& program, Vantor::CError& report)
{
    const std::string entry = MakeDesktopEntryText(program);
    if (entry.empty()) {
        report.AddErrorFormatted(kMessageShellFileFailed, DesktopEntryFile().string(),
                                 std::make_error_code(std::errc::invalid_argument).message());
        return false;
    }
    bool written = WriteWhole(DesktopEntryFile(), entry, report) && WriteWhole(MimeTypesFile(), kMimeTypes, report);
    if (const Vantor::CResourceData icon = Vantor::FindResourceData(kIconProgram, Vantor::kResourceTypeIcon); icon)
        written = written &&
                  WriteWhole(IconFile(), std::string_view(reinterpret_cast<const char*>(icon.Bytes().data()), icon.Bytes().size()),
                             report);
    if (written) UpdateMimeDatabase();
    return written;
}

bool RemoveShellTypeFiles(Vantor::CError& report)
{
    bool removed = true;
    for (const fs::path& file : {DesktopEntryFile(), MimeTypesFile(), IconFile()}) {
        std::error_code error;
        fs::remove(file, error);
        if (error) {
            report.AddErrorFormatted(kMessageShellFileFailed, file.string(), error.message());
            removed = false;
        }
    }
    if (removed && fs::exists(MimeFolder())) UpdateMimeDatabase();
    return removed;
}
