#pragma once

// JSON forms of the records. Written text is compact UTF-8, non-ASCII as
// itself, with every forward slash escaped as "\/" (the native host relies on
// that when it strips backslashes). Readers accept any valid JSON. Every
// decode either succeeds completely or yields nothing; no exception escapes.

#include "Preset.h"
#include "SiteSetting.h"
#include "Viewport.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::json {

using PresetMap = std::map<std::string, Preset>;
using StringMap = std::map<std::string, std::string>;

// Compact text of any JSON value with the conventions above.
std::string toText(const nlohmann::json& value);

// Appends a JSON string literal with the conventions above: quotes,
// backslashes, slashes and control characters escaped, non-ASCII as itself,
// and any byte sequence that is not UTF-8 replaced by U+FFFD. For writers
// that build large texts without an intermediate JSON value.
void appendString(std::string& out, std::string_view text);

nlohmann::json encode(const Preset& preset);
nlohmann::json encode(const std::vector<Preset>& presets);
nlohmann::json encode(const PresetMap& presets);
nlohmann::json encode(const SiteSetting& setting);
nlohmann::json encode(const std::vector<SiteSetting>& settings);
nlohmann::json encode(Viewport viewport);

std::optional<Preset> decodePresetValue(const nlohmann::json& value);
std::optional<std::vector<Preset>> decodePresetsValue(const nlohmann::json& value);
std::optional<PresetMap> decodePresetMapValue(const nlohmann::json& value);
std::optional<SiteSetting> decodeSiteSettingValue(const nlohmann::json& value);
std::optional<std::vector<SiteSetting>> decodeSiteSettingsValue(const nlohmann::json& value);
std::optional<Viewport> decodeViewportValue(const nlohmann::json& value);

// Text forms: parse then decode; text that is not JSON yields nothing.
std::optional<std::vector<Preset>> decodePresets(std::string_view text);
std::optional<PresetMap> decodePresetMap(std::string_view text);
std::optional<std::vector<SiteSetting>> decodeSiteSettings(std::string_view text);
std::optional<StringMap> decodeStringMap(std::string_view text);

std::string encodeText(const std::vector<Preset>& presets);
std::string encodeText(const PresetMap& presets);
std::string encodeText(const std::vector<SiteSetting>& settings);
std::string encodeText(const StringMap& map);

} // namespace vesmara::json
