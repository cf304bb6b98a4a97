#include "app/startup/ServiceRegistration.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kServiceName[] = "Quilvant.Application";

fs::path DataHome()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute()) return data;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / ".local/share";
}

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
    return DataHome() / "dbus-1/services" / (std::string(kServiceName) + ".service");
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
    if (!error) {
        // Written beside and renamed, so the bus never reads half a file.
        const fs::path partial = fs::path(file) += ".partial";
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) error = std::make_error_code(std::errc::io_error);
        else fs::rename(partial, file, error);
        std::error_code ignored;
        if (error) fs::remove(partial, ignored);
    }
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
