/*
 * Joins two messages looked up by number, the second of them formatted with the help folder's
 * path.
 */
#include "app/startup/Usage.h"

#include "engine/foundation/Messages.h"

std::string GetUsageText(const std::filesystem::path& helpFolder)
{
    std::string usage;
    Vantor::LoadMessage(usage, kMessageUsage);
    std::string where;
    Vantor::FormatMessageText(where, kMessageHelpPagesFolder, helpFolder.string());
    return usage + "\n\n" + where + "\n";
}
