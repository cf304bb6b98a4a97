// CFlagID: the key of a flag: the image number the flag is named after and the flag's number within
// that image, with the serial of that image once the key is bound to a project, and the key's text
// ("B3:5", at most 27 characters).
//
// Keys compare by image number (numbers and row-and-column identifiers as one kind, then row, then
// column) and then by flag number; the serial does not take part.
#pragma once

#include "engine/bitmapio/ImageNumber.h"
#include "engine/project/SerialNumber.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vantor {

class CFlagID {
public:
    static constexpr size_t kTextSize = 28; // characters, the terminating zero included

    CFlagID(); // unknown image number, flag 0, no image serial
    CFlagID(const CImageNumber& number, uint32_t flagNumber);

    void Assign(const CFlagID& other) { *this = other; }
    // The serial becomes the no-image serial; the text is rebuilt.
    void Set(const CImageNumber& number, uint32_t flagNumber);
    void UpdateText();

    // Reads a key from the start of text and returns the position after it:
    //   "B3:5" (any text holding ':'): the image number of the kind, a ':' and the flag number;
    //   "405" (older files): flag number v % 100 and image index v / 100 - 1; for the row-and-column
    //   kind row index / 100 and column index % 100, for any other kind column index in row 0.
    // nullptr, with an unknown number and flag 0, when the text holds no such key. The text is
    // rebuilt either way.
    const char* Parse(EImageNumberKind kind, const char* text);

    const CImageNumber& GetImageNumber() const { return m_number; }
    // Takes the number's kind, row and column and rebuilds the text; the flag number stays.
    void SetImageNumber(const CImageNumber& number);
    uint32_t GetFlagNumber() const { return m_flagNumber; }
    void SetFlagNumber(uint32_t flagNumber);
    CSerialNumber GetImageSerial() const { return m_serial; }
    void SetImageSerial(CSerialNumber serial) { m_serial = serial; }
    const char* GetText() const { return m_text.data(); }

    bool operator==(const CFlagID& other) const;
    bool IsLess(const CFlagID& other) const;
    bool operator<(const CFlagID& other) const { return IsLess(other); }

private:
    CImageNumber m_number;
    uint32_t m_flagNumber = 0;
    CSerialNumber m_serial;
    std::array<char, kTextSize> m_text{};
};

} // namespace Vantor
