// libFuzzer target: any bytes as a PSD or PSB file (the signature is put in front when missing, so
// the fuzzer spends its time on the sections and rows), loaded at each depth. No limit on the
// picture's size here: the reader itself must refuse what the file's bytes cannot hold, before
// taking the memory.
#include "RasterFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kSignature[4] = {'8', 'B', 'P', 'S'};
    const int fd = FuzzTesting::MakeInputFile(data, size, kSignature);
    if (fd < 0) return 0;
    FuzzTesting::LoadAtEveryDepth(fd);
    ::close(fd);
    return 0;
}
