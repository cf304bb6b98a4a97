// libFuzzer target: any bytes as a lens file (plain XML, scrambled XML or the older binary form).
// Input that starts with the byte 0xFE is scrambled first (without that byte). Reading must stay
// within the bytes and end, read or refused, without a crash.
#include "FuzzFolder.h"

#include "engine/documents/FileScrambler.h"
#include "engine/documents/LensFile.h"
#include "engine/project/lens/Lens.h"

#include <string>

using namespace Vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path;
    if (size > 0 && data[0] == 0xFE) {
        const std::string scrambled =
            MakeScrambledFile(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
        path = FuzzTesting::WriteFuzzFile("l.lens", reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size());
    } else {
        path = FuzzTesting::WriteFuzzFile("l.lens", data, size);
    }
    CLens lens;
    CError error;
    ReadLensFile(path, "Fuzz", lens, error);
    (void)error.GetErrorText();
    (void)error.GetWarningText();
    return 0;
}
