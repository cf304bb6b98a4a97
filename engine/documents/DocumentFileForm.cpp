#include "engine/documents/DocumentFileForm.h"

#include "engine/bitmapio/RegularFile.h"
#include "engine/documents/FileScrambler.h"

#include <array>
#include <iterator>

namespace Vantor::Documents {

bool OpenDocumentFile(const std::string& path, std::ifstream& file)
{
    if (BitmapIOInternal::GetFileKind(path) != BitmapIOInternal::EFileKind::Other)
        file.open(path, std::ios::in | std::ios::binary);
    return file.is_open();
}

uint32_t ReadFormMark(std::istream& file)
{
    std::array<unsigned char, 4> bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (file.gcount() != 4) return 0;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::string ReadUnscrambledText(std::istream& file)
{
    const std::string scrambled{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string text;
    CFileScrambler().Transform(scrambled, text);
    return text;
}

} // namespace Vantor::Documents
