// libFuzzer target: any bytes as a lens file (plain XML, scrambled XML or the older binary form).
// Input that starts with the byte 0xFE is scrambled first (without that byte). Reading must stay
// within the bytes and end, read or refused, without a crash.
#include "FuzzFolder.h"

#include "engine/documents/LensFile.h"
#include "engine/project/lens/Lens.h"

#include <string>

using namespace Vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzTesting::WriteFuzzDocument("l.lens", data, size);
    CLens lens;
    CError error;
    ReadLensFile(path, "Fuzz", lens, error);
    (void)error.GetErrorText();
    (void)error.GetWarningText();
    return 0;
}
