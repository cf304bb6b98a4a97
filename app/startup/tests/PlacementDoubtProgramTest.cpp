// Automatic positioning says when it is unsure: the example projects changed so that a placement
// must fail (a view swapped in, a blank image, rows lettered the wrong way round, pitched rows
// without the project's tilt) still run to a result, and each doubtful placement is a "warning"
// line of the run naming the image, and a line of the log. The unchanged examples run silently
// (ExampleProgramTest).
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

using namespace ProgramRunner;

namespace {

std::string ReadText(const fs::path& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// An even grey picture of 512 × 384 as a 24-bit BMP file.
void WriteBlankPicture(const fs::path& path)
{
    const int32_t width = 512, height = 384, row = width * 3, size = row * height;
    std::ofstream file(path, std::ios::binary);
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.put(char((value >> (8 * i)) & 0xFF));
    };
    file.put('B'), file.put('M');
    put(54 + size, 4), put(0, 4), put(54, 4);
    put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(24, 2), put(0, 4), put(size, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    for (int32_t i = 0; i < size; ++i) file.put(char(128));
}

struct SCase {
    const char* what;
    const char* example;
    // Changes the copied project's text; may add files to the folder.
    std::function<void(std::string& project, const fs::path& folder)> change;
    std::vector<std::string> warnings; // patterns each of which a warning line must match
};

std::string Swapped(std::string text, const std::string& a, const std::string& b)
{
    return std::regex_replace(std::regex_replace(std::regex_replace(text, std::regex(a), "\x01"), std::regex(b), a),
                              std::regex("\x01"), b);
}

const SCase kCases[] = {
        {"a view swapped in",
         "path-row",
         [](std::string& p, const fs::path&) { p = Swapped(p, "view02.jpg", "view04.jpg"); },
         {R"(warning 10940: Image 2 was placed on a weak match \(correlation 0\.0\d\d\))",
          R"(warning 1094[01]: Image 3 was placed)", R"(warning 1094[01]: Image 4 was placed)"}},
        {"a blank image",
         "path-row",
         [](std::string& p, const fs::path& folder) {
             WriteBlankPicture(folder / "blank.bmp");
             p = std::regex_replace(p, std::regex("view03.jpg"), "blank.bmp");
         },
         {R"(warning 10940: Image 3 was placed on a weak match \(correlation 0\.000\))"}},
        {"rows lettered the wrong way round",
         "path-grid",
         [](std::string& p, const fs::path&) { p = Swapped(p, "<imageNumber>A", "<imageNumber>B"); },
         {R"(warning 10942: No image of the row of image B1 matched)"}},
        {"pitched rows without the project's tilt",
         "path-grid",
         [](std::string& p, const fs::path&) { p = std::regex_replace(p, std::regex("<ProjectTilt>12<"), "<ProjectTilt>0<"); },
         {R"(warning 10940: Image B1 was placed on a weak match)", R"(warning 10940: Image B2 was placed on a weak match)"}},
};

class PlacementDoubt : public testing::TestWithParam<SCase> {};

TEST_P(PlacementDoubt, EveryDoubtfulPlacementIsAWarningNamingTheImageAndTheRunGoesOn)
{
    const SCase& c = GetParam();
    {
        SCOPED_TRACE(c.what);
        Testing::CTempFolder temp;
        const fs::path source = Testing::SourceFolder() / "examples" / c.example;
        fs::copy(source, temp.Path());
        const fs::path project = temp / (std::string(c.example) + ".xqv");
        std::string text = ReadText(project);
        c.change(text, temp.Path());
        std::ofstream(project, std::ios::trunc) << text;

        const fs::path log = temp / "harness.log";
        const SResult result = RunProgram({"-test", project.string(), (temp / "result.png").string()},
                                          {"QUILVANT_TEST_HARNESS_LOG=" + log.string()});
        EXPECT_EQ(result.status, kExitSuccess) << result.errors;
        EXPECT_TRUE(fs::exists(temp / "result.png"));
        const std::string logged = ReadText(log);
        for (const std::string& pattern : c.warnings) {
            EXPECT_TRUE(std::regex_search(result.errors, std::regex(pattern))) << pattern << "\n" << result.errors;
            // The log holds the text without the "warning NNNNN: " head.
            const std::string text = pattern.substr(pattern.find(": ") + 2);
            EXPECT_TRUE(std::regex_search(logged, std::regex(text))) << text << "\n" << logged;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ChangedExamples, PlacementDoubt, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

} // namespace
