// Message texts by number and the positional formatter.
//
// A message text holds placeholders "%1".."%9", each optionally followed by a printf spec between
// two '!' ("%2!5.1f!"). Arguments are typed values, so a spec never decides how raw memory is read:
// a spec is accepted only with flags, width, precision, a length modifier and one conversion letter
// of d i o u x X e E f g G s. A spec holding '*' or left unclosed ends the output at its placeholder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Vantor {

class CMessageArg {
public:
    enum class EKind { Integer, Unsigned, Real, Text };

    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    CMessageArg(T v) : m_kind(std::is_signed_v<T> ? EKind::Integer : EKind::Unsigned), m_wide(sizeof(T) > 4)
    {
        if constexpr (std::is_signed_v<T>) m_int = static_cast<int64_t>(v);
        else m_uint = static_cast<uint64_t>(v);
    }
    CMessageArg(bool v) : m_kind(EKind::Integer), m_int(v ? 1 : 0) {}
    CMessageArg(double v) : m_kind(EKind::Real), m_real(v) {}
    CMessageArg(float v) : CMessageArg(static_cast<double>(v)) {}
    CMessageArg(const char* s) : m_kind(EKind::Text), m_text(s ? s : "") {}
    CMessageArg(std::string_view s) : m_kind(EKind::Text), m_text(s) {}
    CMessageArg(const std::string& s) : m_kind(EKind::Text), m_text(s) {}

    EKind Kind() const { return m_kind; }
    bool IsWide() const { return m_wide; } // came from a 64-bit integer
    int64_t AsInteger() const;
    uint64_t AsUnsigned() const; // 32-bit values wrap as 32-bit
    double AsReal() const;
    std::string AsText() const;

private:
    EKind m_kind;
    bool m_wide = false;
    int64_t m_int = 0;
    uint64_t m_uint = 0;
    double m_real = 0;
    std::string_view m_text;
};

using MessageArgs = std::span<const CMessageArg>;

// The text of a message number: the current language module first, then the built-in table.
// False and an empty text when neither has it.
bool LoadMessage(std::string& text, int32_t id);

// Fills the placeholders of a pattern from the arguments (argument N is args[N-1]). Always true.
bool FormatMessagePattern(std::string& out, std::string_view pattern, MessageArgs args);

// Formats the text of a message number; when the number is unknown, out becomes
// "invalid message ID #<id>" and the result is false.
bool VFormatMessageText(std::string& out, int32_t id, MessageArgs args);

template <class... A>
bool FormatMessageText(std::string& out, int32_t id, const A&... args)
{
    const CMessageArg list[] = {CMessageArg(args)..., CMessageArg("")};
    return VFormatMessageText(out, id, MessageArgs(list, sizeof...(A)));
}

// The formatted text of a message number with its arguments.
class CMessageText {
public:
    template <class... A>
    explicit CMessageText(int32_t id, const A&... args)
    {
        FormatMessageText(m_text, id, args...);
    }
    const char* c_str() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    const std::string& GetString() const { return m_text; }

private:
    std::string m_text;
};

} // namespace Vantor
