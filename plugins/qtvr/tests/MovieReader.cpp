#include "MovieReader.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace QtvrTest {

uint16_t Be16(std::span<const uint8_t> d, size_t at)
{
    if (at + 2 > d.size()) throw std::runtime_error("read past the end");
    return uint16_t(d[at] << 8 | d[at + 1]);
}

uint32_t Be32(std::span<const uint8_t> d, size_t at) { return uint32_t(Be16(d, at)) << 16 | Be16(d, at + 2); }

float BeFloat(std::span<const uint8_t> d, size_t at) { return std::bit_cast<float>(Be32(d, at)); }

std::string Code(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

namespace {

bool IsContainer(const std::string& type)
{
    for (const char* c : {"moov", "trak", "edts", "tref", "mdia", "minf", "dinf", "stbl", "udta", "gmhd"})
        if (type == c) return true;
    return false;
}

std::vector<SAtom> ReadAtoms(std::span<const uint8_t> file, uint64_t begin, uint64_t end)
{
    std::vector<SAtom> atoms;
    for (uint64_t at = begin; at < end;) {
        if (end - at < 8) throw std::runtime_error("truncated atom header");
        uint64_t size = Be32(file, at);
        uint64_t header = 8;
        if (size == 1) {
            size = uint64_t(Be32(file, at + 8)) << 32 | Be32(file, at + 12);
            header = 16;
        }
        if (size < header || size > end - at) throw std::runtime_error("atom size out of range");
        SAtom atom;
        atom.type = Code(Be32(file, at + 4));
        atom.offset = at;
        atom.payload = file.subspan(at + header, size - header);
        if (IsContainer(atom.type)) atom.children = ReadAtoms(file, at + header, at + size);
        atoms.push_back(std::move(atom));
        at += size;
    }
    return atoms;
}

SQtAtom ReadQtAtom(std::span<const uint8_t> d, size_t at, size_t end, size_t& next)
{
    if (end - at < 20) throw std::runtime_error("truncated QT atom");
    const uint32_t size = Be32(d, at);
    if (size < 20 || size > end - at) throw std::runtime_error("QT atom size out of range");
    SQtAtom atom;
    atom.type = Code(Be32(d, at + 4));
    atom.id = Be32(d, at + 8);
    const uint16_t children = Be16(d, at + 14);
    if (children == 0)
        atom.data = d.subspan(at + 20, size - 20);
    else {
        size_t child = at + 20;
        for (uint16_t i = 0; i < children; ++i) atom.children.push_back(ReadQtAtom(d, child, at + size, child));
        if (child != at + size) throw std::runtime_error("QT atom children do not fill it");
    }
    next = at + size;
    return atom;
}

} // namespace

const SAtom* SAtom::Child(const std::string& t, size_t index) const
{
    for (const SAtom& c : children)
        if (c.type == t && index-- == 0) return &c;
    return nullptr;
}

std::vector<const SAtom*> SAtom::All(const std::string& t) const
{
    std::vector<const SAtom*> all;
    for (const SAtom& c : children)
        if (c.type == t) all.push_back(&c);
    return all;
}

const SAtom* SAtom::Find(const std::string& path) const
{
    const SAtom* atom = this;
    size_t start = 0;
    while (atom && start <= path.size()) {
        const size_t slash = path.find('/', start);
        atom = atom->Child(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return atom;
}

CMovieFile::CMovieFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    m_bytes.assign(std::istreambuf_iterator<char>(in), {});
    m_top = ReadAtoms(m_bytes, 0, m_bytes.size());
}

const SAtom* CMovieFile::Movie() const
{
    for (const SAtom& a : m_top)
        if (a.type == "moov") return &a;
    return nullptr;
}

std::vector<const SAtom*> CMovieFile::Tracks() const
{
    const SAtom* movie = Movie();
    return movie ? movie->All("trak") : std::vector<const SAtom*> {};
}

std::string CMovieFile::Handler(const SAtom& track)
{
    const SAtom* h = track.Find("mdia/hdlr");
    return h ? Code(Be32(h->payload, 8)) : std::string();
}

uint32_t CMovieFile::SampleCount(const SAtom& track)
{
    const SAtom* stsz = track.Find("mdia/minf/stbl/stsz");
    return stsz ? Be32(stsz->payload, 8) : 0;
}

std::span<const uint8_t> CMovieFile::Sample(const SAtom& track, size_t n) const
{
    const SAtom* stsz = track.Find("mdia/minf/stbl/stsz");
    const SAtom* stco = track.Find("mdia/minf/stbl/stco");
    const SAtom* co64 = track.Find("mdia/minf/stbl/co64");
    if (!stsz || (!stco && !co64)) throw std::runtime_error("no sample table");
    const uint32_t constant = Be32(stsz->payload, 4);
    uint64_t offset = stco ? Be32(stco->payload, 8)
                           : uint64_t(Be32(co64->payload, 8)) << 32 | Be32(co64->payload, 12);
    auto size = [&](size_t i) { return constant ? constant : Be32(stsz->payload, 12 + 4 * i); };
    for (size_t i = 0; i < n; ++i) offset += size(i);
    if (offset + size(n) > m_bytes.size()) throw std::runtime_error("sample past the end");
    return std::span<const uint8_t>(m_bytes).subspan(offset, size(n));
}

const SQtAtom* SQtAtom::Child(const std::string& t, size_t index) const
{
    for (const SQtAtom& c : children)
        if (c.type == t && index-- == 0) return &c;
    return nullptr;
}

size_t SQtAtom::Count(const std::string& t) const
{
    size_t n = 0;
    for (const SQtAtom& c : children) n += c.type == t;
    return n;
}

SQtAtom ReadContainer(std::span<const uint8_t> container)
{
    if (container.size() < 12) throw std::runtime_error("no container header");
    for (size_t i = 0; i < 12; ++i)
        if (container[i]) throw std::runtime_error("container header not zero");
    size_t next = 0;
    SQtAtom root = ReadQtAtom(container, 12, container.size(), next);
    if (next != container.size()) throw std::runtime_error("bytes after the root atom");
    return root;
}

} // namespace QtvrTest
