#pragma once

// A user agent is one line of printable text: it goes into a request header
// as it is, and a browser refuses a header value holding a control
// character (a line break above all), together with every other rule of
// the same batch. So control characters never get into a stored user
// agent: typed ones are dropped at entry, and a program handing one over is
// refused.

#include <string>
#include <string_view>

namespace vesmara {

// True when the text holds no control character (U+0000 to U+001F, U+007F).
bool isOneLineText(std::string_view text);

// The text without its control characters (everything else kept as it is).
std::string withoutControlCharacters(std::string_view text);

// What is wrong with the text, for messages: "a line break", "a tab" or "a
// control character"; empty when nothing is.
std::string_view controlCharacterName(std::string_view text);

} // namespace vesmara
