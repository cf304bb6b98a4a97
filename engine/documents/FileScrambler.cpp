#include "engine/documents/FileScrambler.h"

#include <istream>
#include <ostream>

namespace Vantor {

void CFileScrambler::Transform(std::istream& input, std::ostream& output)
{
    char block[4096];
    while (input.read(block, sizeof block), input.gcount() > 0) {
        const auto count = input.gcount();
        for (std::streamsize i = 0; i < count; ++i) block[i] = static_cast<char>(block[i] ^ (Next() & 0xFF));
        output.write(block, count);
    }
}

void CFileScrambler::Transform(std::string_view input, std::string& output)
{
    output.reserve(output.size() + input.size());
    for (const char c : input) output += static_cast<char>(c ^ (Next() & 0xFF));
}

std::string MakeScrambledFile(std::string_view text)
{
    std::string bytes;
    bytes.reserve(4 + text.size());
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((kScrambledFileMark >> shift) & 0xFF);
    CFileScrambler().Transform(text, bytes);
    return bytes;
}

} // namespace Vantor
