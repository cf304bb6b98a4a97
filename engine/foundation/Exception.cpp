#include "engine/foundation/Exception.h"

#include "engine/foundation/Messages.h"

namespace Vantor {

const char* CException::what() const noexcept
{
    if (m_loaded) return m_text.c_str();
    try {
        LoadMessage(m_text, m_id);
        m_loaded = true;
        return m_text.c_str();
    } catch (...) {
        return "Unknowed Vantor::CException";
    }
}

} // namespace Vantor
