#include "Model/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vesmara {
namespace {

TEST(Utf8, ValidatesStrictly) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII text that is longer than one word", true},
        {"\xC2\xA1gracias! \xE6\x84\x9F\xE8\xB0\xA2 \xF0\x9F\x98\x80", true},
        {"\xFF", false},
        {"abcdefgh\x80", false},          // lone continuation byte after an ASCII run
        {"\xC0\xAF", false},              // overlong "/"
        {"\xE0\x80\xAF", false},          // overlong, three bytes
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\xE6\x84", false},              // cut short
        {"\xE6\x84\x9F\xE8\xB0", false},  // cut short after a valid character
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

TEST(Utf8, SequenceLengthAtAPosition) {
    struct Case {
        std::string_view text;
        std::size_t position;
        std::size_t length;
    };
    const Case cases[] = {
        {"a", 0, 1},
        {"\xC2\xA1", 0, 2},
        {"\xE6\x84\x9F", 0, 3},
        {"\xF0\x9F\x98\x80", 0, 4},
        {"ab\xC3\xA9z", 2, 2},                  // inside a text, followed by more
        {"\xC3\xA9", 1, 0},                     // continuation byte
        {"\xC1\xBF", 0, 0},                     // overlong, two bytes
        {"\xE0\xA0\x80", 0, 3},                 // U+0800, the first three-byte code point
        {"\xE0\x9F\xBF", 0, 0},                 // overlong, three bytes
        {"\xED\x9F\xBF", 0, 3},                 // U+D7FF, just below the surrogates
        {"\xED\xA0\x80", 0, 0},                 // surrogate
        {"\xF0\x90\x80\x80", 0, 4},             // U+10000, the first four-byte code point
        {"\xF0\x8F\xBF\xBF", 0, 0},             // overlong, four bytes
        {"\xF4\x8F\xBF\xBF", 0, 4},             // U+10FFFF
        {"\xF4\x90\x80\x80", 0, 0},             // past U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},             // never a lead byte
        {"\xE6\x84" "a", 0, 0},                 // third byte not a continuation
        {"\xF0\x9F\x98" "a", 0, 0},             // fourth byte not a continuation
        {"x\xE6\x84\x9F\xE8\xB0", 4, 0},        // cut short by the end of the text
        {std::string_view("\xE6\x84\x9F", 2), 0, 0},  // the end of a view, not of the bytes behind it
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8SequenceLength(c.text, c.position), c.length)
            << ::testing::PrintToString(c.text) << " at " << c.position;
}

} // namespace
} // namespace vesmara
