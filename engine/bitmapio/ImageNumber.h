// CImageNumber: the identifier by which a project names an image: a plain number ("7"), row letters
// followed by a column number ("B3"), a named image (two message numbers: short and long text) or
// unknown. A small value type that keeps its display texts inside it, in buffers of 18 characters.
//
// Kinds 1 (number) and 2 (row letters and column) count as one kind in every comparison: a number
// and a row-and-column identifier with the same indices are equal. Row letters are bijective base
// 26 ("A".."Z", "AA".., index 0 is "A"). A plain number is shown as its column index + 1.
//
// GetText fills the short and long texts on demand, so a number is used by one thread at a time,
// like any other value; shared numbers are handed out as copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Vantor {

enum class EImageNumberKind : int32_t {
    Unknown = 0,
    Number = 1,
    RowColumn = 2,
    Named = 3,
};

class CImageNumber {
public:
    static constexpr size_t kTextSize = 18; // characters, the terminating zero included

    // Forms of GetText.
    static constexpr int32_t kPlainText = 0;
    static constexpr int32_t kShortText = 1;
    static constexpr int32_t kLongText = 2;

    // Messages that frame a number's text (%1) in its short and long forms.
    static constexpr int32_t kShortTextMessage = 10328;
    static constexpr int32_t kLongTextMessage = 10327;

    CImageNumber();                                                   // unknown
    CImageNumber(uint32_t row, uint32_t column);                      // row letters and column
    CImageNumber(EImageNumberKind kind, uint32_t row, uint32_t column);

    // Copies kind and indices and formats the text again; the short and long texts stay.
    void Assign(const CImageNumber& other);
    // A named number: its short text is the first message, its long text the second.
    void SetNamed(int32_t firstMessage, int32_t secondMessage);

    // Reads a number of the given kind from the start of text and returns the position after it.
    // Digits alone: for the number kind the number itself ("150" is image 150); for the others
    // the row is value / 100 and the column value % 100 - 1. Otherwise row letters (either case)
    // followed by the column number. nullptr, and the number becomes unknown, when the text holds
    // no such number or a value beyond 32 bits.
    const char* Parse(EImageNumberKind kind, const char* text);

    // "unknown", "7", "B3" or "named", always zero-terminated.
    void Format(std::span<char, kTextSize> buffer) const;

    // kPlainText the text (a named number answers with its short text), kShortText and kLongText
    // the message texts, cut to 17 bytes on a character boundary; any other form the text.
    const char* GetText(int32_t form = kPlainText) const;

    EImageNumberKind GetKind() const { return m_kind; }
    uint32_t GetRowIndex() const { return m_row; }
    uint32_t GetColumnIndex() const { return m_column; }

    bool operator==(const CImageNumber& other) const;
    // 0 when equal, 1 otherwise.
    int32_t Compare(const CImageNumber& other) const { return *this == other ? 0 : 1; }
    // By kind (numbers and row-and-column identifiers as one), then row, then column.
    bool IsLess(const CImageNumber& other) const;
    bool operator<(const CImageNumber& other) const { return IsLess(other); }

private:
    using Text = std::array<char, kTextSize>;

    void UpdateText();

    EImageNumberKind m_kind = EImageNumberKind::Unknown;
    uint32_t m_row = 0;
    uint32_t m_column = 0;
    Text m_text{};
    mutable Text m_longText{};
    mutable Text m_shortText{};
};

// Messages of the named number that the project's preview image (the stitched result) carries.
inline constexpr int32_t kPreviewImageShortMessage = 10322;
inline constexpr int32_t kPreviewImageLongMessage = 10321;

// The named number of a project's preview image, as a fresh copy.
CImageNumber PreviewImageNumber();

} // namespace Vantor
