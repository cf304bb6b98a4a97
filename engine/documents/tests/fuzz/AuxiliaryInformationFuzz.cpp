// libFuzzer target: any bytes as an auxiliary image information document (an .xii file or the
// maker note that carries it). Parsing must stay within the bytes; what it accepts must be written
// and read back alike.
#include "engine/documents/AuxiliaryImageInformationFile.h"
#include "engine/project/AuxiliaryImageInformation.h"

#include <cstdlib>
#include <vector>

using namespace Vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CError error;
    const CSmartPtr<CAuxiliaryImageInformation> parsed = ParseAuxiliaryImageInformation(data, size, "fuzz", error);
    (void)error.GetErrorText();
    if (!parsed) return 0;
    std::vector<uint8_t> written;
    CError writeError;
    if (!WriteAuxiliaryImageInformationToBuffer(written, *parsed, writeError)) std::abort();
    CError again;
    if (!ParseAuxiliaryImageInformation(written.data(), written.size(), "again", again)) std::abort();
    return 0;
}
