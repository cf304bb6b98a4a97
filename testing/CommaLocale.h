// For the life of the object, the process's number locale writes and reads a decimal comma: the
// locale is compiled into a temporary folder (with the system's localedef) and put in force;
// the destructor puts the "C" number locale back. IsInForce is false when the system cannot make
// such a locale (tests then skip).
#pragma once

#include "testing/TempFolder.h"

namespace Testing {

class CCommaNumberLocale {
public:
    CCommaNumberLocale();
    ~CCommaNumberLocale();
    CCommaNumberLocale(const CCommaNumberLocale&) = delete;
    CCommaNumberLocale& operator=(const CCommaNumberLocale&) = delete;

    bool IsInForce() const { return m_inForce; }

private:
    CTempFolder m_folder;
    bool m_inForce = false;
};

} // namespace Testing
