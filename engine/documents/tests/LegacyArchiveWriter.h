// Test-side writer of the older binary files: archive primitives and whole lens and project records
// with every field settable, so fixtures are built in the test that uses them.
#pragma once

#include "engine/documents/LegacyArchive.h"

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace LegacyTesting {

// Collects the bytes of an older file in memory. Calls return the writer so they can be chained,
// and their order is the file layout: there are no field names or padding, so one call too many
// shifts everything after it.
class CArchiveWriter {
public:
    CArchiveWriter& Byte(uint8_t v) { return Put(v, 1); }
    CArchiveWriter& Word(uint16_t v) { return Put(v, 2); }
    CArchiveWriter& Int(int32_t v) { return Put(static_cast<uint32_t>(v), 4); }
    CArchiveWriter& Float(float v) { return Put(std::bit_cast<uint32_t>(v), 4); }
    CArchiveWriter& Double(double v) { return Put(std::bit_cast<uint64_t>(v), 8); }
    CArchiveWriter& Time32(int32_t seconds) { return Int(seconds); }
    // The 32-bit word 0x8000000A announces the longer form; the eight bytes of the time follow it,
    // twelve bytes in all.
    CArchiveWriter& Time64(int64_t seconds) { return Int(int32_t(0x8000000A)).Put(uint64_t(seconds), 8); }
    // Ten 32-bit values, 40 bytes, with the width at offset 4 and the height at offset 8.
    CArchiveWriter& Block40(int32_t width, int32_t height)
    {
        Int(0).Int(width).Int(height);
        for (int i = 0; i < 7; ++i) Int(0);
        return *this;
    }
    CArchiveWriter& Text(const std::string& text)
    {
        Vantor::WriteArchiveString(bytes, text);
        return *this;
    }
    CArchiveWriter& Raw(const std::string& raw)
    {
        bytes += raw;
        return *this;
    }

    std::string bytes;

private:
    CArchiveWriter& Put(uint64_t value, int count)
    {
        // Low byte first on any machine: Word(0x8001) appends 01 and then 80.
        for (int i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
        return *this;
    }
};

struct SLegacyLens {
    int32_t version = 3;
    std::string name = "Old lens";
    std::string description = "Made long ago";
    double tilt = 0;
    double focalLength = 32;
    double horizontal = 0;
    double vertical = 0;
    int32_t filmType = 0;
    // Half of the K2 in the converted file: 12 here becomes 24 there.
    int32_t halfK2 = 0;
    bool fisheye = false;

    std::string Bytes() const
    {
        CArchiveWriter w;
        // The two fixed texts and the zeros further on keep the places of fields that the tests do
        // not set.
        w.Int(version).Text(name).Text(description).Text("third").Text("fourth");
        w.Double(tilt).Double(focalLength).Double(horizontal).Double(vertical);
        w.Int(filmType).Int(halfK2).Int(0).Byte(fisheye).Byte(0).Byte(0);
        return w.bytes;
    }
};

struct SLegacyImage {
    uint16_t number = 1;
    // Not tied to the array below: 24 points are written whatever it says, so a test can store a
    // count that the converter must refuse.
    uint16_t pointCount = 0;
    std::string fileName = "a.jpg";
    int32_t width = 640;
    int32_t height = 480;
    // Point i is at (i, 100 + i) unless set.
    std::array<std::array<double, 2>, 24> points = [] {
        std::array<std::array<double, 2>, 24> p{};
        // Makes a flag's location show its point: 3,103 is point 3.
        for (size_t i = 0; i < p.size(); ++i) p[i] = {double(i), 100.0 + double(i)};
        return p;
    }();

    void Write(CArchiveWriter& w) const
    {
        for (const auto& point : points) w.Double(point[0]).Double(point[1]);
        w.Word(number).Word(pointCount).Text(fileName).Text("unused").Block40(width, height).Byte(0);
    }
};

struct SLegacyProject {
    int32_t version = 18;
    bool fisheye = false;
    bool timer = false;
    bool antiAliasing = true;
    bool adjustColors = true;
    bool alignImages = true;
    int32_t kind = 1;
    int32_t imageCount = -1; // -1: the number of images
    int32_t vertical = 0;
    int32_t panoramaMode = 3;
    int32_t rotation = 0;
    int32_t flagSetting = 1;
    int32_t filmType = 0;
    double blending = 0.5;
    double focalLength = 32;
    double tilt = 0;
    int32_t finalWidth = 2000;
    int32_t finalHeight = 1000;
    std::string lensName;
    std::string finalPath = "/out/final.jpg";
    std::string outputFolder;
    std::string outputFileName;
    int32_t startTime = 0;
    bool lockFlags = true;
    int32_t halfK2 = 0;
    double horizontal = 2;
    // The double stored right after horizontal; the whole number named vertical above is a
    // separate setting.
    double vertical2 = 3;
    int32_t resolution = 2;
    int32_t minimumOverlap = 20;
    int32_t maximumOverlap = 60;
    int32_t firstPerpendicular = 11;
    int32_t secondPerpendicular = 9;
    double rotationalSearch = 4;
    std::vector<SLegacyImage> images{SLegacyImage{}};

    // Writes a 16-bit count and then the objects. The number of images has to stay below 0xFFFF,
    // since that value announces a 32-bit count instead.
    void WriteImages(CArchiveWriter& w) const
    {
        w.Word(static_cast<uint16_t>(images.size()));
        for (size_t i = 0; i < images.size(); ++i) {
            // The first object names its class; later ones refer to it (map index 1).
            if (i == 0) w.Word(0xFFFF).Word(0).Word(6).Raw("CImage");
            else w.Word(0x8001);
            images[i].Write(w);
        }
    }

    std::string Bytes() const
    {
        CArchiveWriter w;
        // Stored apart from the count in front of the image array, so a test can make the two
        // disagree.
        const int32_t count = imageCount >= 0 ? imageCount : static_cast<int32_t>(images.size());
        // Version 14 has a layout of its own: blending shrinks to a yes-or-no byte, and the lens
        // values, lens name and flag setting have no place in it.
        if (version == 14) {
            w.Int(14).Byte(blending != 0).Byte(antiAliasing).Byte(0).Byte(adjustColors).Byte(0).Byte(alignImages);
            w.Byte(0).Byte(timer).Int(kind).Int(count).Int(0).Time32(startTime).Int(vertical).Int(rotation).Int(0);
            w.Int(panoramaMode).Text(finalPath).Text(outputFileName).Text(outputFolder).Block40(finalWidth, finalHeight);
            w.Int(0).Int(0).Int(0).Int(0).Int(0).Float(0).Float(0).Float(0).Float(0);
            WriteImages(w);
            return w.bytes;
        }
        w.Int(version).Byte(fisheye).Byte(0).Byte(timer).Byte(antiAliasing).Byte(0).Byte(adjustColors);
        w.Byte(alignImages).Byte(0).Byte(0).Int(kind).Int(count).Int(vertical).Int(panoramaMode).Int(rotation);
        w.Int(0).Int(flagSetting).Int(filmType).Int(0).Double(blending).Double(focalLength).Double(tilt);
        w.Block40(finalWidth, finalHeight).Text(lensName).Text(finalPath).Text(outputFolder).Text(outputFileName);
        w.Time32(startTime).Byte(lockFlags).Byte(0).Byte(0).Int(halfK2).Int(0).Int(0);
        w.Double(horizontal).Double(vertical2).Double(0);
        // Version 16 ends its settings before this block, 17 has one perpendicular overlap, and 18
        // and later put the second one in front of the rotational search.
        if (version >= 17) {
            w.Int(resolution).Int(minimumOverlap).Int(maximumOverlap).Int(firstPerpendicular);
            if (version >= 18) w.Int(secondPerpendicular);
            w.Double(rotationalSearch);
        }
        WriteImages(w);
        return w.bytes;
    }
};

// Replaces an existing file, and has closed the new one when it returns, so the converter can open
// it at once.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace LegacyTesting
