#include "engine/documents/FileScrambler.h"

#include <istream>
#include <ostream>

namespace Vantor {

void CFileScrambler::Apply(char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(bytes[i] ^ (Next() & 0xFF));
}

void CFileScrambler::Transform(std::istream& input, std::ostream& output)
{
    char block[4096];
    while (input.read(block, sizeof block), input.gcount() > 0) {
        const auto count = input.gcount();
        Apply(block, size_t(count));
        output.write(block, count);
    }
}

void CFileScrambler::Transform(std::string_view input, std::string& output)
{
    const size_t start = output.size();
    output.append(input);
    Apply(output.data() + start, input.size());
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
