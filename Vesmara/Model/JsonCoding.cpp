#include "JsonCoding.h"

#include "Utf8.h"
#include "Platform/BoundedJson.h"

#include <nlohmann/json.hpp>

namespace vesmara::json {
namespace {

using nlohmann::json;

// Text nested deeper than any record is malformed.
std::optional<json> parse(std::string_view text) { return platform::parseBoundedJson(text); }

// A required string member: present and a string.
bool requiredString(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// An optional member: missing or null gives absent; any other type fails.
enum class Optional { absent, present, invalid };

Optional optionalString(const json& object, const char* key, std::optional<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return Optional::absent;
    if (!it->is_string()) return Optional::invalid;
    out = it->get<std::string>();
    return Optional::present;
}

Optional optionalStringArray(const json& object, const char* key, std::optional<std::vector<std::string>>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return Optional::absent;
    if (!it->is_array()) return Optional::invalid;
    std::vector<std::string> values;
    values.reserve(it->size());
    for (const auto& element : *it) {
        if (!element.is_string()) return Optional::invalid;
        values.push_back(element.get<std::string>());
    }
    out = std::move(values);
    return Optional::present;
}

Optional optionalViewport(const json& object, std::optional<Viewport>& out) {
    auto it = object.find("viewport");
    if (it == object.end() || it->is_null()) return Optional::absent;
    auto viewport = decodeViewportValue(*it);
    if (!viewport) return Optional::invalid;
    out = viewport;
    return Optional::present;
}

template <typename T, typename Decode>
std::optional<std::vector<T>> decodeArray(const json& value, Decode decodeOne) {
    if (!value.is_array()) return std::nullopt;
    std::vector<T> result;
    result.reserve(value.size());
    for (const auto& element : value) {
        auto decoded = decodeOne(element);
        if (!decoded) return std::nullopt;
        result.push_back(std::move(*decoded));
    }
    return result;
}

} // namespace

std::string toText(const json& value) {
    // A forward slash can only occur inside a JSON string, so escaping every
    // slash of the compact text escapes exactly the slashes of the strings.
    const std::string compact = value.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string out;
    out.reserve(compact.size() + 16);
    for (char c : compact) {
        if (c == '/') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void appendString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        // Copy the longest run that needs no escaping in one go.
        std::size_t run = i;
        while (run < text.size()) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c == '/' || c >= 0x80) break;
            ++run;
        }
        out.append(text.data() + i, run - i);
        i = run;
        if (i >= text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const auto length = utf8SequenceLength(text, i)) {
                out.append(text.data() + i, length);
                i += length;
            } else {
                out.append("\xEF\xBF\xBD");
                ++i;
            }
            continue;
        }
        out.push_back('\\');
        switch (c) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case '\b': out.push_back('b'); break;
        case '\f': out.push_back('f'); break;
        case '\n': out.push_back('n'); break;
        case '\r': out.push_back('r'); break;
        case '\t': out.push_back('t'); break;
        default:
            out.append("u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
        ++i;
    }
    out.push_back('"');
}

json encode(Viewport viewport) { return std::string(rawValue(viewport)); }

json encode(const Preset& preset) {
    json object = {
        {"id", preset.id.text()},
        {"name", preset.name},
        {"imageName", preset.imageName},
        {"userAgent", preset.userAgent},
        {"isBuiltIn", preset.isBuiltIn},
    };
    if (preset.source) object["source"] = *preset.source;
    if (preset.sources) object["sources"] = *preset.sources;
    if (preset.viewport) object["viewport"] = encode(*preset.viewport);
    return object;
}

json encode(const std::vector<Preset>& presets) {
    json array = json::array();
    for (const auto& preset : presets) array.push_back(encode(preset));
    return array;
}

json encode(const PresetMap& presets) {
    json object = json::object();
    for (const auto& [key, preset] : presets) object[key] = encode(preset);
    return object;
}

json encode(const SiteSetting& setting) {
    if (setting.own) return {{"domain", setting.domain}, {"userAgent", ""}, {"own", true}};
    json object = {{"domain", setting.domain}, {"userAgent", setting.userAgent}};
    if (setting.viewport) object["viewport"] = encode(*setting.viewport);
    return object;
}

json encode(const std::vector<SiteSetting>& settings) {
    json array = json::array();
    for (const auto& setting : settings) array.push_back(encode(setting));
    return array;
}

std::optional<Viewport> decodeViewportValue(const json& value) {
    if (!value.is_string()) return std::nullopt;
    return viewportFromRawValue(value.get_ref<const std::string&>());
}

std::optional<Preset> decodePresetValue(const json& value) {
    if (!value.is_object()) return std::nullopt;
    Preset preset;
    if (auto id = value.find("id"); id != value.end() && id->is_string()) {
        if (auto parsed = Uuid::parse(id->get_ref<const std::string&>())) preset.id = *parsed;
    }
    if (!requiredString(value, "name", preset.name) || !requiredString(value, "imageName", preset.imageName) ||
        !requiredString(value, "userAgent", preset.userAgent))
        return std::nullopt;
    if (optionalString(value, "source", preset.source) == Optional::invalid) return std::nullopt;
    if (optionalStringArray(value, "sources", preset.sources) == Optional::invalid) return std::nullopt;
    if (optionalViewport(value, preset.viewport) == Optional::invalid) return std::nullopt;
    auto builtIn = value.find("isBuiltIn");
    preset.isBuiltIn = builtIn == value.end() || !builtIn->is_boolean() || builtIn->get<bool>();
    return preset;
}

std::optional<std::vector<Preset>> decodePresetsValue(const json& value) {
    return decodeArray<Preset>(value, [](const json& element) { return decodePresetValue(element); });
}

std::optional<PresetMap> decodePresetMapValue(const json& value) {
    if (!value.is_object()) return std::nullopt;
    PresetMap result;
    for (const auto& [key, element] : value.items()) {
        auto preset = decodePresetValue(element);
        if (!preset) return std::nullopt;
        result.insert_or_assign(key, std::move(*preset));
    }
    return result;
}

std::optional<SiteSetting> decodeSiteSettingValue(const json& value) {
    if (!value.is_object()) return std::nullopt;
    SiteSetting setting;
    if (!requiredString(value, "domain", setting.domain) || !requiredString(value, "userAgent", setting.userAgent))
        return std::nullopt;
    if (optionalViewport(value, setting.viewport) == Optional::invalid) return std::nullopt;
    if (auto own = value.find("own"); own != value.end() && !own->is_null()) {
        if (!own->is_boolean()) return std::nullopt;
        setting.own = own->get<bool>();
    }
    if (setting.own) {
        setting.userAgent.clear();
        setting.viewport.reset();
    }
    return setting;
}

std::optional<std::vector<SiteSetting>> decodeSiteSettingsValue(const json& value) {
    return decodeArray<SiteSetting>(value, [](const json& element) { return decodeSiteSettingValue(element); });
}

namespace {

// Reads a preset array straight from the text, without building a JSON
// value first: the custom presets are read at every reload, and for large
// libraries the intermediate value costs more than the parse. Applies
// exactly the rules of decodePresetValue; a repeated member counts by its
// last occurrence, as it does there.
class PresetArrayReader : public nlohmann::json_sax<json> {
public:
    std::vector<Preset> presets;

    bool null() override { return scalar(Value::null); }
    bool boolean(bool value) override {
        flag_ = value;
        return scalar(Value::boolean);
    }
    bool number_integer(number_integer_t) override { return scalar(Value::other); }
    bool number_unsigned(number_unsigned_t) override { return scalar(Value::other); }
    bool number_float(number_float_t, const string_t&) override { return scalar(Value::other); }
    bool binary(binary_t&) override { return scalar(Value::other); }
    bool string(string_t& value) override {
        if (skipDepth_ > 0) return true;
        if (inSources_) {
            sources_.push_back(std::move(value));
            return true;
        }
        text_ = std::move(value);
        return scalar(Value::string);
    }

    bool start_object(std::size_t) override {
        if (skipDepth_ > 0) return ++skipDepth_, true;
        if (depth_ == 1) {
            ++depth_;
            current_ = Fields{};
            return true;
        }
        if (depth_ == 2 && !inSources_) return startSkipping();
        return false;  // the top level, or an element of "sources", is not an object
    }
    bool end_object() override {
        if (skipDepth_ > 0) return --skipDepth_, true;
        --depth_;
        auto preset = finish();
        if (!preset) return false;
        presets.push_back(std::move(*preset));
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipDepth_ > 0) return ++skipDepth_, true;
        if (depth_ == 0) return ++depth_, true;
        if (depth_ == 2 && !inSources_) {
            if (key_ != "sources") return startSkipping();
            inSources_ = true;
            sources_.clear();
            return true;
        }
        return false;
    }
    bool end_array() override {
        if (skipDepth_ > 0) return --skipDepth_, true;
        if (inSources_) {
            inSources_ = false;
            current_.sources = Member<std::vector<std::string>>{State::present, std::move(sources_)};
            return true;
        }
        --depth_;
        return true;
    }
    bool key(string_t& value) override {
        if (skipDepth_ == 0) key_ = std::move(value);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Value { null, boolean, string, other };
    enum class State { missing, present, null, invalid };
    template <typename T>
    struct Member {
        State state = State::missing;
        T value{};
    };
    struct Fields {
        std::optional<Uuid> id;
        Member<std::string> name, imageName, userAgent, source, viewport;
        Member<std::vector<std::string>> sources;
        bool isBuiltIn = true;
    };

    bool startSkipping() {
        // A nested value under a member other than "sources": ignored when
        // the member is unknown, wrong for a known one.
        markInvalid();
        skipDepth_ = 1;
        return true;
    }

    void markInvalid() {
        if (key_ == "name") current_.name.state = State::invalid;
        else if (key_ == "imageName") current_.imageName.state = State::invalid;
        else if (key_ == "userAgent") current_.userAgent.state = State::invalid;
        else if (key_ == "source") current_.source.state = State::invalid;
        else if (key_ == "viewport") current_.viewport.state = State::invalid;
        else if (key_ == "sources") current_.sources.state = State::invalid;
        else if (key_ == "id") current_.id.reset();
        else if (key_ == "isBuiltIn") current_.isBuiltIn = true;
    }

    bool scalar(Value kind) {
        if (skipDepth_ > 0) return true;
        if (inSources_) return false;  // only strings may appear in "sources"
        if (depth_ != 2) return false;  // a bare value at the top or as an element
        auto assign = [&](Member<std::string>& member) {
            if (kind == Value::string) member = {State::present, std::move(text_)};
            else member.state = kind == Value::null ? State::null : State::invalid;
        };
        if (key_ == "name") assign(current_.name);
        else if (key_ == "imageName") assign(current_.imageName);
        else if (key_ == "userAgent") assign(current_.userAgent);
        else if (key_ == "source") assign(current_.source);
        else if (key_ == "viewport") assign(current_.viewport);
        else if (key_ == "sources") current_.sources.state = kind == Value::null ? State::null : State::invalid;
        else if (key_ == "id") current_.id = kind == Value::string ? Uuid::parse(text_) : std::nullopt;
        else if (key_ == "isBuiltIn") current_.isBuiltIn = kind != Value::boolean || flag_;
        return true;
    }

    std::optional<Preset> finish() {
        auto& f = current_;
        for (auto* required : {&f.name, &f.imageName, &f.userAgent})
            if (required->state != State::present) return std::nullopt;
        if (f.source.state == State::invalid || f.sources.state == State::invalid ||
            f.viewport.state == State::invalid)
            return std::nullopt;
        Preset preset;
        if (f.id) preset.id = *f.id;
        preset.name = std::move(f.name.value);
        preset.imageName = std::move(f.imageName.value);
        preset.userAgent = std::move(f.userAgent.value);
        if (f.source.state == State::present) preset.source = std::move(f.source.value);
        if (f.sources.state == State::present) preset.sources = std::move(f.sources.value);
        if (f.viewport.state == State::present) {
            preset.viewport = viewportFromRawValue(f.viewport.value);
            if (!preset.viewport) return std::nullopt;
        }
        preset.isBuiltIn = f.isBuiltIn;
        return preset;
    }

    int depth_ = 0;      // 1 inside the top array, 2 inside a preset
    int skipDepth_ = 0;  // > 0 while inside a value that is ignored
    bool inSources_ = false;
    bool flag_ = false;
    std::string key_;
    std::string text_;
    std::vector<std::string> sources_;
    Fields current_;
};

// Reads a site-setting array straight from the text, with exactly the rules
// of decodeSiteSettingValue. The list arrives from the browser extension, so
// its cost must stay proportional to the records it holds: a text of
// millions of empty arrays stops at the first, where a JSON value would
// have taken many times the text's size.
class SiteSettingArrayReader : public nlohmann::json_sax<json> {
public:
    std::vector<SiteSetting> settings;

    bool null() override { return scalar(Value::null); }
    bool boolean(bool value) override { return scalar(value ? Value::yes : Value::no); }
    bool number_integer(number_integer_t) override { return scalar(Value::other); }
    bool number_unsigned(number_unsigned_t) override { return scalar(Value::other); }
    bool number_float(number_float_t, const string_t&) override { return scalar(Value::other); }
    bool binary(binary_t&) override { return scalar(Value::other); }
    bool string(string_t& value) override {
        if (skipDepth_ > 0) return true;
        text_ = std::move(value);
        return scalar(Value::string);
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override {
        if (skipDepth_ > 0) return --skipDepth_, true;
        depth_ = 1;
        auto& f = fields_;
        if (f.domain.state != State::present || f.userAgent.state != State::present) return false;
        SiteSetting setting{std::move(f.domain.value), std::move(f.userAgent.value), std::nullopt};
        if (f.viewport.state == State::invalid || f.own.state == State::invalid) return false;
        if (f.viewport.state == State::present) {
            setting.viewport = viewportFromRawValue(f.viewport.value);
            if (!setting.viewport) return false;
        }
        if (f.own.state == State::present && f.own.value == "true") {
            setting.own = true;
            setting.userAgent.clear();
            setting.viewport.reset();
        }
        settings.push_back(std::move(setting));
        return true;
    }
    bool end_array() override {
        if (skipDepth_ > 0) return --skipDepth_, true;
        depth_ = 0;
        return true;
    }
    bool key(string_t& value) override {
        if (skipDepth_ == 0) key_ = std::move(value);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Value { null, string, yes, no, other };
    enum class State { missing, present, null, invalid };
    struct Member {
        State state = State::missing;
        std::string value;
    };
    struct Fields {
        Member domain, userAgent, viewport, own;
    };

    Member* member() {
        if (key_ == "domain") return &fields_.domain;
        if (key_ == "userAgent") return &fields_.userAgent;
        if (key_ == "viewport") return &fields_.viewport;
        if (key_ == "own") return &fields_.own;
        return nullptr;  // unknown members are ignored, whatever they hold
    }

    bool open(bool object) {
        if (skipDepth_ > 0) return ++skipDepth_, true;
        if (depth_ == 0 && !object) return depth_ = 1, true;
        if (depth_ == 1 && object) {
            depth_ = 2;
            fields_ = Fields{};
            return true;
        }
        if (depth_ != 2) return false;  // the top level is an object, or an element is an array
        // A nested value as a member: wrong for a known one.
        if (auto* known = member()) known->state = State::invalid;
        skipDepth_ = 1;
        return true;
    }

    bool scalar(Value kind) {
        if (skipDepth_ > 0) return true;
        if (depth_ != 2) return false;  // a bare value at the top or as an element
        if (auto* known = member()) {
            // "own" is a Boolean, the others strings.
            const bool flag = known == &fields_.own;
            if (flag && (kind == Value::yes || kind == Value::no)) *known = {State::present, kind == Value::yes ? "true" : "false"};
            else if (!flag && kind == Value::string) *known = {State::present, std::move(text_)};
            else known->state = kind == Value::null ? State::null : State::invalid;
        }
        return true;
    }

    int depth_ = 0;      // 1 inside the top array, 2 inside a site setting
    int skipDepth_ = 0;  // > 0 while inside a value that is ignored
    std::string key_;
    std::string text_;
    Fields fields_;
};

} // namespace

std::optional<std::vector<Preset>> decodePresets(std::string_view text) {
    PresetArrayReader reader;
    if (!platform::saxParseBounded(text, reader)) return std::nullopt;
    return std::move(reader.presets);
}

std::optional<PresetMap> decodePresetMap(std::string_view text) {
    auto value = parse(text);
    return value ? decodePresetMapValue(*value) : std::nullopt;
}

std::optional<std::vector<SiteSetting>> decodeSiteSettings(std::string_view text) {
    SiteSettingArrayReader reader;
    if (!platform::saxParseBounded(text, reader)) return std::nullopt;
    return std::move(reader.settings);
}

std::optional<StringMap> decodeStringMap(std::string_view text) {
    auto value = parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    StringMap result;
    for (const auto& [key, element] : value->items()) {
        if (!element.is_string()) return std::nullopt;
        result.insert_or_assign(key, element.get<std::string>());
    }
    return result;
}

std::string encodeText(const std::vector<Preset>& presets) { return toText(encode(presets)); }
std::string encodeText(const PresetMap& presets) { return toText(encode(presets)); }
// Written straight to text, as toText(encode(settings)) writes it (each
// object's members in the order of their names), without a document built
// first: the list may hold thousands of entries and every change of one
// writes it whole.
std::string encodeText(const std::vector<SiteSetting>& settings) {
    std::string out;
    std::size_t size = 2;
    for (const auto& setting : settings) size += setting.domain.size() + setting.userAgent.size() + 48;
    out.reserve(size);
    out.push_back('[');
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const auto& setting = settings[i];
        if (i > 0) out.push_back(',');
        out.append(R"({"domain":)");
        appendString(out, setting.domain);
        if (setting.own) {
            out.append(R"(,"own":true,"userAgent":""})");
            continue;
        }
        out.append(R"(,"userAgent":)");
        appendString(out, setting.userAgent);
        if (setting.viewport) {
            out.append(R"(,"viewport":)");
            appendString(out, rawValue(*setting.viewport));
        }
        out.push_back('}');
    }
    out.push_back(']');
    return out;
}
std::string encodeText(const StringMap& map) { return toText(json(map)); }

} // namespace vesmara::json
