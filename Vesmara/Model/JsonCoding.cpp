#include "JsonCoding.h"

#include <nlohmann/json.hpp>

namespace vesmara::json {
namespace {

using nlohmann::json;

std::optional<json> parse(std::string_view text) {
    auto value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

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
    return setting;
}

std::optional<std::vector<SiteSetting>> decodeSiteSettingsValue(const json& value) {
    return decodeArray<SiteSetting>(value, [](const json& element) { return decodeSiteSettingValue(element); });
}

std::optional<std::vector<Preset>> decodePresets(std::string_view text) {
    auto value = parse(text);
    return value ? decodePresetsValue(*value) : std::nullopt;
}

std::optional<PresetMap> decodePresetMap(std::string_view text) {
    auto value = parse(text);
    return value ? decodePresetMapValue(*value) : std::nullopt;
}

std::optional<std::vector<SiteSetting>> decodeSiteSettings(std::string_view text) {
    auto value = parse(text);
    return value ? decodeSiteSettingsValue(*value) : std::nullopt;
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
std::string encodeText(const std::vector<SiteSetting>& settings) { return toText(encode(settings)); }
std::string encodeText(const StringMap& map) { return toText(json(map)); }

} // namespace vesmara::json
