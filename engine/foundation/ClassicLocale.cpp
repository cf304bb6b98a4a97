#include "engine/foundation/ClassicLocale.h"

#include <new>

namespace Vantor {

locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!locale) throw std::bad_alloc();
    return locale;
}

} // namespace Vantor
