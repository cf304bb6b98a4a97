#include "TestImages.h"

#include "testing/TempFolder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>

extern char** environ;

namespace QtvrTest {

SImage SyntheticImage(uint32_t width, uint32_t height)
{
    SImage image {width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    uint8_t* p = image.rgb.data();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            *p++ = uint8_t(128 + 90 * std::sin(x / 11.0));
            *p++ = uint8_t(128 + 90 * std::cos(y / 17.0));
            *p++ = uint8_t(40 + (x * 170) / std::max(width, 1u));
        }
    return image;
}

SImage TurnedPhotograph()
{
    const std::filesystem::path path = Testing::SourceFolder() / "examples/path-row/view01.jpg";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path.string());
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const uint32_t w = info.output_width, h = info.output_height;
    std::vector<uint8_t> photo(size_t(w) * h * 3);
    while (info.output_scanline < h) {
        JSAMPROW row = photo.data() + size_t(w) * 3 * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);

    // Turned clockwise: row r of the result is column r of the photograph, read bottom to top.
    SImage turned {h, w, std::vector<uint8_t>(photo.size())};
    for (uint32_t r = 0; r < w; ++r)
        for (uint32_t c = 0; c < h; ++c)
            for (int k = 0; k < 3; ++k)
                turned.rgb[(size_t(r) * h + c) * 3 + k] = photo[(size_t(h - 1 - c) * w + r) * 3 + k];
    return turned;
}

namespace {

void Le(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

void WriteBmp(const std::filesystem::path& path, const SImage& image, bool bottomUp)
{
    const uint32_t stride = (image.width * 3 + 3) & ~3u;
    const uint32_t pixels = stride * image.height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Le(out, 54 + pixels, 4);
    Le(out, 0, 4);
    Le(out, 54, 4);
    Le(out, 40, 4);
    Le(out, image.width, 4);
    Le(out, bottomUp ? image.height : uint32_t(-int32_t(image.height)), 4);
    Le(out, 1, 2);
    Le(out, 24, 2);
    Le(out, 0, 4);
    Le(out, pixels, 4);
    Le(out, 2835, 4);
    Le(out, 2835, 4);
    Le(out, 0, 4);
    Le(out, 0, 4);
    for (uint32_t i = 0; i < image.height; ++i) {
        const uint32_t y = bottomUp ? image.height - 1 - i : i;
        const uint8_t* row = image.rgb.data() + size_t(y) * image.width * 3;
        for (uint32_t x = 0; x < image.width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        out.insert(out.end(), stride - image.width * 3, 0);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

int RunTool(const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Psnr(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace QtvrTest
