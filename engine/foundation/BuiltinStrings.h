// The program's own string table, generated from lang/<code>/ into the library quilvant_lang.
#pragma once

#include <cstdint>
#include <span>

namespace Vantor {

struct SBuiltinString {
    int32_t id;
    const char* text;
};

// Sorted by id.
std::span<const SBuiltinString> BuiltinStrings();
const char* BuiltinLanguageCode();

} // namespace Vantor
