// A folder of its own for a fuzz target's files, made once per process in TMPDIR (or /tmp), with
// every folder the program writes to redirected into it, so a run never touches the user's own.
#pragma once

#include "engine/documents/FileScrambler.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace FuzzTesting {

inline const std::filesystem::path& FuzzFolder()
{
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quilvant-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        const std::filesystem::path made(pattern);
        for (const char* name : {"QUILVANT_CONFIG_HOME", "QUILVANT_CACHE_HOME", "QUILVANT_DATA_HOME"})
            ::setenv(name, (made / name).c_str(), 1);
        ::setenv("QUILVANT_MACHINE_CONFIG", (made / "machine").c_str(), 1);
        return made;
    }();
    return folder;
}

// Writes the bytes as the file name in the fuzz folder and gives its path.
inline std::string WriteFuzzFile(std::string_view name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = FuzzFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

// Writes the bytes as a document file, as WriteFuzzFile; input that starts with the byte 0xFE is
// scrambled first (without that byte).
inline std::string WriteFuzzDocument(std::string_view name, const uint8_t* data, size_t size)
{
    if (size == 0 || data[0] != 0xFE) return WriteFuzzFile(name, data, size);
    const std::string scrambled =
        Vantor::MakeScrambledFile(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return WriteFuzzFile(name, reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size());
}

} // namespace FuzzTesting
