// A stand-in for the movie writer plug-in, for the tests: VRPano_Vantor appends its arguments, one
// a line, to the file named by QUILVANT_FAKE_WRITER_LOG, writes "movie" into the movie file, and
// then does what QUILVANT_FAKE_WRITER_MODE says: "segv" crashes, "throw" throws, a number is
// returned (0 without a mode).
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" __attribute__((visibility("default"))) int VRPano_Vantor(
    const char* sourceImage, const char* secondImage, const char* workFile, const char* movieFile, int quality,
    int codec, int constant, double panAngle, double startAngle, int viewWidth, int viewHeight, int userInterface)
{
    if (const char* log = std::getenv("QUILVANT_FAKE_WRITER_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n%s\n%s\n%s\n%d\n%d\n%d\n%.6f\n%.6f\n%d\n%d\n%d\n", sourceImage,
                         secondImage ? secondImage : "(null)", workFile, movieFile, quality, codec, constant,
                         panAngle, startAngle, viewWidth, viewHeight, userInterface);
            std::fclose(f);
        }
    }
    if (std::FILE* movie = std::fopen(movieFile, "w")) {
        std::fputs("movie", movie);
        std::fclose(movie);
    }
    const std::string mode = std::getenv("QUILVANT_FAKE_WRITER_MODE") ? std::getenv("QUILVANT_FAKE_WRITER_MODE") : "";
    if (mode == "segv") std::raise(SIGSEGV);
    if (mode == "throw") throw std::runtime_error("fake writer failure");
    return mode.empty() ? 0 : std::atoi(mode.c_str());
}
