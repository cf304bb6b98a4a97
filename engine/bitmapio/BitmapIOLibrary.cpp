/*
 * Gives a library the answers it inherits when its formats need nothing special: the save goes to
 * the arguments' file name, and no format parameters are made or refused.
 */
#include "engine/bitmapio/BitmapIOLibrary.h"

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"

namespace Vantor::BitmapIOInternal {

bool CBitmapIOLibrary::GetOutputFileName(std::string& outputName, const CBitmapFileSaveArguments& arguments)
{
    outputName = arguments.fileName;
    return true;
}

void CBitmapIOLibrary::MakeSaveParameters(CBitmapFileSaveArguments& /*arguments*/) {}

bool CBitmapIOLibrary::CheckSaveParameters(CBitmapFileSaveArguments& /*arguments*/)
{
    return true;
}

const CBitmapFileFormat* CBitmapIOLibrary::FindOwnFormat(std::string_view name) const
{
    // Table entries may be null and are skipped; the first match in table order wins.
    for (const CBitmapFileFormat* format : GetFormats())
        if (format && format->MatchesName(name)) return format;
    return nullptr;
}

} // namespace Vantor::BitmapIOInternal
