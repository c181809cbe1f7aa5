#include "UserAgentText.h"

#include <algorithm>

namespace vesmara {
namespace {

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool isOneLineText(std::string_view text) { return std::none_of(text.begin(), text.end(), isControl); }

std::string withoutControlCharacters(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(result), [](char c) { return !isControl(c); });
    return result;
}

std::string_view controlCharacterName(std::string_view text) {
    auto it = std::find_if(text.begin(), text.end(), isControl);
    if (it == text.end()) return {};
    if (*it == '\n' || *it == '\r') return "a line break";
    if (*it == '\t') return "a tab";
    return "a control character";
}

} // namespace vesmara
