#pragma once

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.

#include <cstddef>
#include <string_view>

namespace vesmara {

// Length (1 to 4) of the well-formed sequence that starts at text[i], or 0
// when none does there: a continuation byte, a byte that never leads, or a
// sequence that is malformed or cut short by the end of the text. i must be
// less than text.size().
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// Whether the whole text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

} // namespace vesmara
