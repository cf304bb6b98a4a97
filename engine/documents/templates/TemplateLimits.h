// The bounds a template is held to, whoever wrote it: a template file larger than
// kMaxTemplateFileSize is not read; one whose if blocks nest deeper than kMaxTemplateNesting is
// refused when it loads; a run whose variable values or page grow past kMaxTemplateTextSize stops
// with a message naming the template. Each message names the template and its bound.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantor {

inline constexpr uint64_t kMaxTemplateFileSize = 4 * 1024 * 1024;
inline constexpr size_t kMaxTemplateNesting = 64;
inline constexpr size_t kMaxTemplateTextSize = 16 * 1024 * 1024;

// The template file "%1" is larger than %2 bytes; it is left out.
inline constexpr int32_t kMessageTemplateTooLarge = 10994;
// The template "%1" nests if blocks deeper than %2 levels; it is left out.
inline constexpr int32_t kMessageTemplateNestedTooDeep = 10995;
// The template "%1" makes a text longer than %2 bytes; no page is written.
inline constexpr int32_t kMessageTemplateTextTooLong = 10996;
// The template "%1" uses the variable "%2", which does not exist.
inline constexpr int32_t kMessageTemplateUnknownVariable = 10997;

} // namespace Vantor
