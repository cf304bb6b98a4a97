// The pixel size a PNG file states in its header (0 by 0 when the file is missing or short).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace ProgramRunner {

struct SPngSize {
    uint32_t width = 0, height = 0;
};

inline SPngSize ReadPngSize(const std::filesystem::path& path)
{
    std::array<unsigned char, 24> head{};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head.data()), head.size());
    auto big = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    return {big(16), big(20)};
}

} // namespace ProgramRunner
