// Runs the program on the example projects of examples/ and checks what it made against the
// geometry the example photographs were taken with (truth.json beside them): the run logs where it
// placed each image, and the angle between every two views' optical axes must match the truth's.
// Angles between axes do not depend on where the run puts the panorama as a whole.
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/PngSize.h"
#include "app/startup/tests/ProgramRunner.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace ProgramRunner;

namespace {

std::string ReadText(const fs::path& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The text between `open` and `close` from `from` on; `from` moves past it. Empty when absent.
std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t& from)
{
    const size_t start = text.find(open, from);
    if (start == std::string::npos) return from = std::string::npos, std::string();
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) return from = std::string::npos, std::string();
    from = end + close.size();
    return text.substr(start + open.size(), end - start - open.size());
}

struct SDirection {
    double longitude = 0, latitude = 0; // degrees
};

// The yaw and pitch of each view of truth.json, by file name.
std::map<std::string, SDirection> ReadTruth(const fs::path& file)
{
    const std::string json = ReadText(file);
    std::map<std::string, SDirection> views;
    for (size_t at = 0; at != std::string::npos;) {
        const std::string name = Between(json, "\"file\": \"", "\"", at);
        if (at == std::string::npos) break;
        size_t values = at;
        const std::string yaw = Between(json, "\"yaw\":", ",", values);
        const std::string pitch = Between(json, "\"pitch\":", ",", values);
        if (values == std::string::npos) break;
        views[name] = {std::stod(yaw), std::stod(pitch)};
    }
    return views;
}

// The picture file of each image number of a project.
std::map<std::string, std::string> ReadImageFiles(const fs::path& project)
{
    const std::string xml = ReadText(project);
    std::map<std::string, std::string> files;
    for (size_t at = 0; at != std::string::npos;) {
        const std::string number = Between(xml, "<imageNumber>", "</imageNumber>", at);
        if (at == std::string::npos) break;
        files[number] = Between(xml, "<filename>", "</filename>", at);
    }
    return files;
}

// The last place the run's log gives each image ("Image B2 placed at longitude 21.9, latitude ...").
std::map<std::string, SDirection> ReadPlaces(const std::string& log)
{
    std::map<std::string, SDirection> places;
    const std::string lead = "Image ";
    for (size_t at = log.find(lead); at != std::string::npos; at = log.find(lead, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        char number[32] = {};
        double longitude = 0, latitude = 0;
        if (std::sscanf(line.c_str(), "Image %31s placed at longitude %lf, latitude %lf", number, &longitude,
                        &latitude) == 3)
            places[number] = {longitude, latitude};
    }
    return places;
}

double AxisAngle(const SDirection& a, const SDirection& b)
{
    const double d = M_PI / 180;
    const double c = std::sin(a.latitude * d) * std::sin(b.latitude * d) +
                     std::cos(a.latitude * d) * std::cos(b.latitude * d) * std::cos((b.longitude - a.longitude) * d);
    return std::acos(std::clamp(c, -1.0, 1.0)) / d;
}

struct SExampleRun {
    SResult result;
    SPngSize size;
    double worstAngleError = 0; // degrees, over every pair of views
    size_t placed = 0;
};

// Runs the example through the test harness, whose log receives the places found.
SExampleRun RunExample(const std::string& name)
{
    Testing::CTempFolder temp;
    const fs::path folder = Testing::SourceFolder() / "examples" / name;
    const fs::path project = folder / (name + ".xqv");
    const fs::path output = temp / (name + ".png");
    const fs::path log = temp / "harness.log";
    SExampleRun run;
    run.result = RunProgram({"-test", project.string(), output.string()}, {"QUILVANT_TEST_HARNESS_LOG=" + log.string()});
    run.size = ReadPngSize(output);

    const auto truth = ReadTruth(folder / "truth.json");
    const auto files = ReadImageFiles(project);
    const auto places = ReadPlaces(ReadText(log));
    run.placed = places.size();
    EXPECT_EQ(places.size(), files.size()) << ReadText(log);
    for (auto a = places.begin(); a != places.end(); ++a)
        for (auto b = std::next(a); b != places.end(); ++b) {
            const SDirection truthA = truth.at(files.at(a->first)), truthB = truth.at(files.at(b->first));
            const double error = std::abs(AxisAngle(a->second, b->second) - AxisAngle(truthA, truthB));
            run.worstAngleError = std::max(run.worstAngleError, error);
        }
    return run;
}

} // namespace

// Four views 28 degrees apart: every angle between two of them within 0.3 degrees. Four views of
// 512 pixels for 40 degrees: 124 degrees at 12.8 pixels a degree are 1587 pixels, less what the
// crop takes off the turned edges.
TEST(ExampleProjects, OneRowPanoramaIsPositionedFromThePhotographsAlone)
{
    const SExampleRun run = RunExample("path-row");
    ASSERT_EQ(run.result.status, kExitSuccess) << run.result.errors;
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(run.placed, 4u);
    EXPECT_LT(run.worstAngleError, 0.3);
    EXPECT_GT(run.size.width, 1500u);
    EXPECT_LT(run.size.width, 1640u);
    EXPECT_GT(run.size.height, 330u);
    EXPECT_LE(run.size.height, 384u);
}

// Two rows of three views, 22 degrees apart in a row and 24 between the rows: every angle between
// two of the six views within 1 degree. 640 pixels for 40 degrees: 84 degrees across and 54 down
// at 16 pixels a degree, less the crop.
TEST(ExampleProjects, TwoRowPanoramaIsPositionedFromThePhotographsAlone)
{
    const SExampleRun run = RunExample("path-grid");
    ASSERT_EQ(run.result.status, kExitSuccess) << run.result.errors;
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(run.placed, 6u);
    EXPECT_LT(run.worstAngleError, 1.0);
    EXPECT_GT(run.size.width, 1200u);
    EXPECT_LT(run.size.width, 1400u);
    EXPECT_GT(run.size.height, 750u);
    EXPECT_LT(run.size.height, 880u);
}
