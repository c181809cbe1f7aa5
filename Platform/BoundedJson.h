#pragma once

// JSON read from outside the program (browser messages, stored lists, version
// sources, web pages) with a bound on its nesting. Nothing this system reads
// or writes nests more than a few levels, so deeper text is malformed; the
// bound also keeps everything that walks a parsed value recursively (copies,
// comparisons, dumps) far from the end of the stack.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesmara::platform {

inline constexpr std::size_t maxJsonDepth = 64;

// Passes every event on to another SAX handler and fails the parse when
// arrays and objects nest deeper than the bound.
template <typename Sax>
class DepthLimitedSax {
public:
    using json = nlohmann::json;

    DepthLimitedSax(Sax& inner, std::size_t maxDepth) : inner_(inner), maxDepth_(maxDepth) {}

    bool null() { return inner_.null(); }
    bool boolean(bool value) { return inner_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return inner_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return inner_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return inner_.number_float(value, text);
    }
    bool string(json::string_t& value) { return inner_.string(value); }
    bool binary(json::binary_t& value) { return inner_.binary(value); }
    bool start_object(std::size_t size) { return ++depth_ <= maxDepth_ && inner_.start_object(size); }
    bool key(json::string_t& value) { return inner_.key(value); }
    bool end_object() { return --depth_, inner_.end_object(); }
    bool start_array(std::size_t size) { return ++depth_ <= maxDepth_ && inner_.start_array(size); }
    bool end_array() { return --depth_, inner_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        return inner_.parse_error(position, token, error);
    }

private:
    Sax& inner_;
    std::size_t maxDepth_;
    std::size_t depth_ = 0;
};

// Runs a SAX handler over strict JSON text (no trailing data) under the
// bound; false when the text is not JSON, is nested too deeply or the
// handler stopped.
template <typename Sax>
bool saxParseBounded(std::string_view text, Sax& sax, std::size_t maxDepth = maxJsonDepth) {
    DepthLimitedSax<Sax> limited(sax, maxDepth);
    return nlohmann::json::sax_parse(text.begin(), text.end(), &limited, nlohmann::detail::input_format_t::json, true);
}

// The value of strict JSON text, or nothing when it is not JSON or nests
// deeper than the bound. Never throws.
inline std::optional<nlohmann::json> parseBoundedJson(std::string_view text, std::size_t maxDepth = maxJsonDepth) {
    nlohmann::json value;
    nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder(value, false);
    try {
        if (!saxParseBounded(text, builder, maxDepth)) return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a container the builder cannot size
    }
    return value;
}

} // namespace vesmara::platform
