// CDefaultNumberFormat gives a stream the default number format (six significant digits, like
// "%g") for the life of the object and puts the caller's format back afterwards; Put writes a
// text unchanged. Shared by the XML and text writers of this library.
#pragma once

#include <ios>
#include <ostream>
#include <string_view>

namespace Vantor::Documents {

class CDefaultNumberFormat {
public:
    explicit CDefaultNumberFormat(std::ostream& stream)
        : m_stream(stream), m_flags(stream.flags()), m_precision(stream.precision())
    {
        stream.flags(std::ios_base::dec);
        stream.precision(6);
    }
    ~CDefaultNumberFormat()
    {
        m_stream.flags(m_flags);
        m_stream.precision(m_precision);
    }
    CDefaultNumberFormat(const CDefaultNumberFormat&) = delete;
    CDefaultNumberFormat& operator=(const CDefaultNumberFormat&) = delete;

private:
    std::ostream& m_stream;
    std::ios_base::fmtflags m_flags;
    std::streamsize m_precision;
};

inline void Put(std::ostream& stream, std::string_view text)
{
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace Vantor::Documents
