// The one check that turns a lens name into a stock lens file name.
//
// A stock lens file is the lens folder + name + ".lens", so a name becomes part of a path: only a
// single plain file name is accepted. Refused: the empty name, a leading dot, "..", '/', '\' and
// control characters (below 0x20 and 0x7f). Every way from a name to a stock lens file (load,
// save, delete, load by name) goes through CApplication::GetStockLensPath, which applies it.
#pragma once

#include "engine/foundation/Error.h"

#include <string_view>

namespace Vantor {

inline constexpr int32_t kMessageInvalidLensName = 10743;

bool IsPlainStockLensName(std::string_view name);

// IsPlainStockLensName; otherwise adds kMessageInvalidLensName with the name and returns false.
bool CheckStockLensName(std::string_view name, CError& report);

} // namespace Vantor
