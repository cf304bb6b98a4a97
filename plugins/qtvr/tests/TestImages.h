// Pictures for the writer's tests, written as the 24-bit BMPs the writer reads, and the running of
// the independent movie tools (ffprobe, ffmpeg).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace QtvrTest {

struct SImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, rows top-down
};

// Smooth colour ramps and waves of the given size.
SImage SyntheticImage(uint32_t width, uint32_t height);
// A photograph of the examples, turned by 90 degrees so that its columns run down the image.
SImage TurnedPhotograph();
// A 24-bit BMP, rows stored bottom-up (or top-down).
void WriteBmp(const std::filesystem::path& path, const SImage& image, bool bottomUp = true);

// Runs a program found on PATH with the arguments; its standard output into output. The exit
// status, or -1 when it could not be run.
int RunTool(const std::vector<std::string>& arguments, std::string& output);

// Peak signal-to-noise ratio in dB of two equally long 8-bit sample runs.
double Psnr(std::span<const uint8_t> a, std::span<const uint8_t> b);

} // namespace QtvrTest
