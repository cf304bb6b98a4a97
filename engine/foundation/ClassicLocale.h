// The "C" locale for numbers: the program parses and prints numbers the same way whatever the
// user's locale is (the desktop sets the process locale from the environment).
#pragma once

#include <locale.h>

namespace Vantor {

// The process-wide "C" locale object (for the *_l functions).
locale_t ClassicLocale();

// Makes the calling thread format and parse in the "C" locale while it lives.
class CClassicLocaleScope {
public:
    CClassicLocaleScope() : m_previous(uselocale(ClassicLocale())) {}
    ~CClassicLocaleScope() { uselocale(m_previous); }
    CClassicLocaleScope(const CClassicLocaleScope&) = delete;
    CClassicLocaleScope& operator=(const CClassicLocaleScope&) = delete;

private:
    locale_t m_previous;
};

} // namespace Vantor
