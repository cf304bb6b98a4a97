// Character data of the program's XML: the CDATA rule and the encoding of texts.
//
// Texts inside the program are UTF-8 (a byte that is not part of a valid UTF-8 sequence is taken
// as the Latin-1 character of that value, so legacy Latin-1 texts lose nothing). A text holding a
// tab, CR, LF, "&" or "<" is written in a CDATA section; no other escaping is done. On top of that:
// - a character the output charset cannot hold is written as a decimal character reference, the
//   CDATA section closed around it;
// - CR is always written as "&#13;", so readers' line-end normalisation cannot turn it into LF;
// - characters XML 1.0 forbids (control characters other than tab, LF and CR; U+FFFE, U+FFFF)
//   are written as U+FFFD, the replacement character;
// - "]]>" can never end a CDATA section early (the section is split between "]]" and ">"), and
//   outside CDATA its ">" is written "&gt;".
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace Vantor {

enum class EXmlCharset {
    Latin1, // ISO-8859-1 bytes: the program's XML files, which declare that encoding
    Ascii,  // ASCII only: XML built in memory, valid both as UTF-8 and as ISO-8859-1
};

// True when the text holds a tab, CR, LF, "&" or "<" (false for an empty text).
bool NeedsCData(std::string_view text);

// Appends the text encoded as above.
void AppendXmlText(std::string& out, std::string_view text, EXmlCharset charset);

// The text as XML character data in ASCII (reports and other XML built in memory).
std::string MakeXmlText(std::string_view text);

// Writes the text as XML character data in ISO-8859-1 (the program's XML files).
void WriteXmlText(std::ostream& stream, std::string_view text);

} // namespace Vantor
