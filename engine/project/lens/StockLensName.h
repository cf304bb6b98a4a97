// How a lens name becomes the name of its stock lens file (the lens folder + that name + ".lens").
//
// A plain name of at most kLongestPlainStockLensName bytes is used as it stands. Plain means: not
// empty, no leading dot, no "..", no '/', '\' and no control characters (below 0x20 and 0x7f). Any
// other name ("EF 17-40mm f/4L", a name with a line feed, "../x", a very long one) gets a file
// name made safe from it: each such character becomes '_', the text is cut short, and '~' with
// eight hexadecimal digits computed from the whole name keeps different names apart. Such a file
// holds the lens name itself; the listing of stock lenses reads it from there. No name leads out
// of the lens folder. Every way from a name to a stock lens file (load, save, delete, load by
// name) goes through CApplication::GetStockLensPath, which applies it.
#pragma once

#include "engine/foundation/Error.h"

#include <string>
#include <string_view>

namespace Vantor {

inline constexpr int32_t kMessageInvalidLensName = 10743;
inline constexpr size_t kLongestPlainStockLensName = 200;

bool IsPlainStockLensName(std::string_view name);

// The file name of the lens's stock lens file, without ".lens"; empty for the empty name.
std::string GetStockLensFileName(std::string_view name);

// Whether the file name (without ".lens") has the form made for a name that is not plain.
bool IsMadeStockLensFileName(std::string_view fileName);

// False, with kMessageInvalidLensName, for the empty name: it has no stock lens file.
bool CheckStockLensName(std::string_view name, CError& report);

} // namespace Vantor
