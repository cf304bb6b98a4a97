// The geometry of a sample set (truth.json beside its photographs) for tests that make flags from
// it: the views' rotations and the projection of a view's pixels into another view. The sample
// folder is QUILVANT_SAMPLES_DIR, else shared/samples beside the source tree; ReadTruth reports a
// missing file so that tests can skip.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "testing/TempFolder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace SampleTruthTesting {

using Vantor::CDoublePoint;

// The geometry a sample set was made with (truth.json beside the photographs).
struct STruthView {
    double yaw;
    double pitch;
    double roll;
};

struct STruth {
    int32_t width = 0;
    int32_t height = 0;
    double fieldOfView = 0;
    double k1 = 0; // the views' lens: r_d = r_u (1 + k1 r_u²), radii in focal lengths
    std::vector<STruthView> views;
};

// Reads the numbers of truth.json by key, in file order; false when the file is absent.
inline bool ReadTruth(const std::string& set, STruth& truth)
{
    const char* named = std::getenv("QUILVANT_SAMPLES_DIR");
    const std::filesystem::path samples =
        named && *named ? std::filesystem::path(named) : Testing::SourceFolder().parent_path() / "shared" / "samples";
    std::ifstream file(samples / set / "truth.json");
    if (!file) return false;
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    auto values = [&](const std::string& key) {
        std::vector<double> found;
        const std::string quoted = "\"" + key + "\":";
        for (size_t at = json.find(quoted); at != std::string::npos; at = json.find(quoted, at + 1))
            found.push_back(std::stod(json.substr(at + quoted.size())));
        return found;
    };
    truth.width = int32_t(values("width").at(0));
    truth.height = int32_t(values("height").at(0));
    truth.fieldOfView = values("hfov").at(0);
    const auto k1 = values("k1");
    truth.k1 = k1.empty() ? 0 : k1.front();
    const auto yaws = values("yaw");
    const auto pitches = values("pitch");
    const auto rolls = values("roll");
    truth.views.clear();
    for (size_t i = 0; i < yaws.size(); ++i) truth.views.push_back({yaws[i], pitches.at(i), rolls.at(i)});
    return !truth.views.empty();
}

using CVector = std::array<double, 3>;
using CMatrix3 = std::array<CVector, 3>;

inline CMatrix3 Multiply(const CMatrix3& a, const CMatrix3& b)
{
    CMatrix3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

// x right, y down, z forward: R = Ry(yaw) Rx(pitch) Rz(roll); positive pitch looks up.
inline CMatrix3 ViewRotation(const STruthView& view)
{
    const double d = M_PI / 180;
    const double cy = std::cos(view.yaw * d), sy = std::sin(view.yaw * d);
    const double cp = std::cos(view.pitch * d), sp = std::sin(view.pitch * d);
    const double cr = std::cos(view.roll * d), sr = std::sin(view.roll * d);
    const CMatrix3 ry{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
    const CMatrix3 rx{{{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}}};
    const CMatrix3 rz{{{cr, -sr, 0}, {sr, cr, 0}, {0, 0, 1}}};
    return Multiply(Multiply(ry, rx), rz);
}

// The angle between two views' optical axes.
inline double AxisAngle(const STruthView& a, const STruthView& b)
{
    const CMatrix3 ra = ViewRotation(a);
    const CMatrix3 rb = ViewRotation(b);
    double c = 0;
    for (int r = 0; r < 3; ++r) c += ra[r][2] * rb[r][2];
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / M_PI;
}

// A pixel of view a (image pixels, y upward) and where the same ray falls in view b.
struct STruthPointPair {
    CDoublePoint inA;
    CDoublePoint inB;
};

// For the points (u, v) of view a's frame (fractions of width and height from the top left), the
// pixels in both views, kept when the point falls inside view b at least margin pixels from its edges.
inline std::vector<STruthPointPair> ProjectBetweenViews(const STruth& truth, size_t a, size_t b,
                                                        const std::vector<double>& us,
                                                        const std::vector<double>& vs, double margin = 0)
{
    const double w = truth.width;
    const double h = truth.height;
    const double f = w / 2 / std::tan(truth.fieldOfView / 2 * M_PI / 180);
    const CMatrix3 ra = ViewRotation(truth.views.at(a));
    const CMatrix3 rb = ViewRotation(truth.views.at(b));
    std::vector<STruthPointPair> pairs;
    for (double u : us)
        for (double v : vs) {
            const CVector ray{(u * w - w / 2) / f, (v * h - h / 2) / f, 1};
            CVector world{};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) world[r] += ra[r][k] * ray[k];
            CVector inB{};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) inB[r] += rb[k][r] * world[k];
            if (inB[2] <= 0) continue;
            const CDoublePoint second{w / 2 + f * inB[0] / inB[2], h / 2 - f * inB[1] / inB[2]};
            if (second.x < margin || second.x > w - margin || second.y < margin || second.y > h - margin) continue;
            pairs.push_back({{u * w, h - v * h}, second});
        }
    return pairs;
}

} // namespace SampleTruthTesting
