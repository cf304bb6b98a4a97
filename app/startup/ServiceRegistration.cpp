#include "app/startup/ServiceRegistration.h"

#include "engine/foundation/files/NewFileMode.h"
#include "engine/foundation/files/PosixFile.h"
#include "platform/xdg/XdgFolders.h"

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kServiceName[] = "Quilvant.Application";

// Inside double quotes the bus's parser takes \ before " \ $ and ` as an escape.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

fs::path GetAutomationServiceFile()
{
    return Platform::XdgDataHome() / "dbus-1/services" / (std::string(kServiceName) + ".service");
}

std::string MakeAutomationServiceText(const fs::path& program)
{
    const std::string path = fs::absolute(program).lexically_normal().string();
    if (path.find_first_of("\r\n") != std::string::npos) return {};
    return "[D-BUS Service]\nName=" + std::string(kServiceName) + "\nExec=" + Quoted(path) + " -Embedding\n";
}

bool WriteAutomationServiceFile(const fs::path& program, Vantor::CError& report)
{
    const fs::path file = GetAutomationServiceFile();
    const std::string text = MakeAutomationServiceText(program);
    std::error_code error;
    if (text.empty()) error = std::make_error_code(std::errc::invalid_argument);
    else fs::create_directories(file.parent_path(), error);
    // Replaced whole, so the bus never reads half a file.
    if (!error && !Vantor::ReplaceFileContent(file.string(), text, Vantor::GetNewFileMode(file.string())))
        error = std::error_code(errno, std::generic_category());
    if (!error) return true;
    report.AddErrorFormatted(kMessageServiceFileFailed, file.string(), error.message());
    return false;
}

bool RemoveAutomationServiceFile(Vantor::CError& report)
{
    const fs::path file = GetAutomationServiceFile();
    std::error_code error;
    fs::remove(file, error);
    if (!error) return true;
    report.AddErrorFormatted(kMessageServiceFileFailed, file.string(), error.message());
    return false;
}
