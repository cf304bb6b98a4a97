// Base of the engine's exceptions: a message number whose text what() loads on first use.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Vantor {

class CException : public std::exception {
public:
    explicit CException(int32_t messageId) noexcept : m_id(messageId) {}
    CException(const CException& other) : std::exception(other), m_id(other.m_id), m_text(other.m_text), m_loaded(other.m_loaded) {}
    CException& operator=(const CException& other)
    {
        m_id = other.m_id;
        m_text = other.m_text;
        m_loaded = other.m_loaded;
        return *this;
    }
    ~CException() override = default;

    int32_t GetMessageId() const noexcept { return m_id; }
    // The message text; "" for a number missing from the table.
    const char* what() const noexcept override;

private:
    int32_t m_id;
    mutable std::string m_text;
    mutable bool m_loaded = false;
};

} // namespace Vantor
