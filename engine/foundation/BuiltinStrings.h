// The program's own string and resource tables, generated from lang/<code>/ into the library
// quilvant_lang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vantor {

struct SBuiltinString {
    int32_t id;
    const char* text;
};

// A resource of lang/<code>/resources/<type>/<name>; type and name are resource id keys
// (ResourceId.h).
struct SBuiltinResource {
    const char* type;
    const char* name;
    const char* data;
    size_t size;
};

// Sorted by id.
std::span<const SBuiltinString> BuiltinStrings();
std::span<const SBuiltinResource> BuiltinResources();
const char* BuiltinLanguageCode();

} // namespace Vantor
