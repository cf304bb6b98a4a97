#include "app/startup/CleanUpFiles.h"

#include "engine/foundation/files/FolderTree.h"

#include <filesystem>
#include <system_error>

bool CleanUpUserFiles(const std::string& dataFolder, const std::string& makerFolder, Vantor::CError& report)
{
    bool cleaned = true;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(dataFolder, ec);
    if (status.type() != std::filesystem::file_type::not_found && !Vantor::DeleteFolderTree(dataFolder)) {
        report.AddErrorFormatted(kMessageCleanUpFailed, dataFolder);
        cleaned = false;
    }
    if (!makerFolder.empty()) Vantor::RemoveFolder(makerFolder);
    return cleaned;
}
