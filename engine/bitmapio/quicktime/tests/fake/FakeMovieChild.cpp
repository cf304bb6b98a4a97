// A stand-in for the program started as the movie child, for the tests: it appends its arguments,
// one a line, to the file named by QUILVANT_FAKE_CHILD_LOG, then a line "--", the size of its
// source image (argument 2), that file's folder and the folder's mode in octal, and then does what
// QUILVANT_FAKE_CHILD_MODE says:
// "segv" crashes, "silent" exits 0 without a result line, "sleep" sleeps for a minute, "lie"
// prints "result 0" and exits 1, a number N prints "result N" and exits 0 for N = 0, else 10.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("QUILVANT_FAKE_CHILD_LOG")) {
        std::ofstream out(log, std::ios::app);
        for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
        out << "--\n";
        if (argc > 2) {
            std::error_code error;
            const std::filesystem::path source(argv[2]);
            out << std::filesystem::file_size(source, error) << "\n";
            out << source.parent_path().string() << "\n";
            const auto permissions = std::filesystem::status(source.parent_path(), error).permissions();
            out << std::oct << static_cast<unsigned>(permissions) << std::dec << "\n";
        }
    }
    const std::string mode = std::getenv("QUILVANT_FAKE_CHILD_MODE") ? std::getenv("QUILVANT_FAKE_CHILD_MODE") : "0";
    std::printf("writer noise\n");
    std::fflush(stdout);
    if (mode == "segv") std::raise(SIGSEGV);
    if (mode == "silent") return 0;
    if (mode == "sleep") std::this_thread::sleep_for(std::chrono::seconds(60));
    if (mode == "lie") {
        std::printf("result 0\n");
        return 1;
    }
    const int result = std::atoi(mode.c_str());
    std::printf("result %d\n", result);
    return result == 0 ? 0 : 10;
}
