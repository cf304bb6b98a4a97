// A small reader of the movies the writer makes, independent of the writer's code: the tree of
// plain atoms of a whole file, and the tree of QT atoms of an atom container.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace QtvrTest {

uint16_t Be16(std::span<const uint8_t> data, size_t at);
uint32_t Be32(std::span<const uint8_t> data, size_t at);
float BeFloat(std::span<const uint8_t> data, size_t at);
std::string Code(uint32_t fourcc);

struct SAtom {
    std::string type;
    uint64_t offset = 0;              // in the file
    std::span<const uint8_t> payload; // after the header
    std::vector<SAtom> children;      // for the container types

    const SAtom* Child(const std::string& type, size_t index = 0) const;
    std::vector<const SAtom*> All(const std::string& type) const;
    // A descendant by a path of types ("mdia/minf/stbl/stsd"); null when missing.
    const SAtom* Find(const std::string& path) const;
};

class CMovieFile {
public:
    explicit CMovieFile(const std::filesystem::path& path);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    const std::vector<SAtom>& Top() const { return m_top; }
    const SAtom* Movie() const;
    std::vector<const SAtom*> Tracks() const;
    // A track's handler ('hdlr' of its media).
    static std::string Handler(const SAtom& track);
    // The bytes of sample n of a track (through stsz, stsc with one chunk and stco/co64).
    std::span<const uint8_t> Sample(const SAtom& track, size_t n) const;
    static uint32_t SampleCount(const SAtom& track);

private:
    std::vector<uint8_t> m_bytes;
    std::vector<SAtom> m_top;
};

struct SQtAtom {
    std::string type;
    uint32_t id = 0;
    std::span<const uint8_t> data; // of a leaf
    std::vector<SQtAtom> children;

    const SQtAtom* Child(const std::string& type, size_t index = 0) const;
    size_t Count(const std::string& type) const;
};

// The root atom of an atom container (after its 12-byte header); the root's type is returned too.
// Throws std::runtime_error on a malformed container.
SQtAtom ReadContainer(std::span<const uint8_t> container);

} // namespace QtvrTest
