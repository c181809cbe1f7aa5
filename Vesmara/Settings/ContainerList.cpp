/*
 * Turns the stored JSON text into container entries and back, and judges what each entry does.
 * Decoding checks shape and types; containerProblem then judges one entry by itself, and
 * containerEntryEffects walks the whole list in order, adding position and repeated names to that
 * verdict. The lookup by name and the check before storing both start from those effects, so they
 * agree on which entry wins. No state is kept between calls, and the views and pointers handed
 * back refer to the caller's own strings and list.
 */
#include "ContainerList.h"

#include "SiteList.h"

#include "Model/JsonCoding.h"
#include "Platform/BoundedJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vesmara {
namespace {

using Json = nlohmann::json;

// A member that may be left out (or null); false for one of another type.
bool optionalString(const Json& object, const char* name, std::string& out) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// No control character (U+0000-U+001F, U+007F-U+009F) and no line or
// paragraph separator (U+2028, U+2029): the extension's copy judges the same
// characters.
bool oneLine(std::string_view text) {
    // Works on UTF-8 bytes without decoding: U+0080-U+009F are C2 followed by 80-9F, and U+2028
    // and U+2029 are E2 80 A8 and E2 80 A9.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control
        // character below 0x20; the cast prevents that.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return false;
        // Past the end `next` is 0, which matches neither pair below, so a lead byte that ends the
        // text isn't rejected here.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == 0xc2 && next >= 0x80 && next <= 0x9f) return false;
        if (c == 0xe2 && next == 0x80 && i + 2 < text.size() &&
            (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9))
            return false;
    }
    return true;
}

// An empty colour passes, since all_of holds for no characters. Comparing with 'a' and 'z' keeps
// the answer independent of the locale.
bool colorKnown(std::string_view color) {
    return color.size() <= kContainerColorBytes &&
           std::all_of(color.begin(), color.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

std::optional<std::vector<ContainerSetting>> decodeContainerList(std::string_view text) {
    std::vector<ContainerSetting> list;
    if (text.empty()) return list;
    // Nested no deeper than anything stored ever is.
    const auto value = platform::parseBoundedJson(text);
    if (!value || !value->is_array()) return std::nullopt;
    for (const auto& item : *value) {
        if (!item.is_object()) return std::nullopt;
        const auto name = item.find("name");
        const auto userAgent = item.find("userAgent");
        if (name == item.end() || !name->is_string() || userAgent == item.end() || !userAgent->is_string())
            return std::nullopt;
        // The values go in by position, so this line depends on the order of ContainerSetting's
        // fields; swapping the two strings there would still compile.
        ContainerSetting entry{name->get<std::string>(), userAgent->get<std::string>(), std::nullopt, false, {}};
        std::string viewport;
        if (!optionalString(item, "viewport", viewport) || !optionalString(item, "color", entry.color))
            return std::nullopt;
        const auto known = viewportFromRawValue(viewport);
        if (!known) return std::nullopt;
        entry.viewport = optionalViewport(*known);
        if (const auto own = item.find("own"); own != item.end() && !own->is_null()) {
            if (!own->is_boolean()) return std::nullopt;
            entry.own = own->get<bool>();
        }
        // Cleared only after the type checks above, so an "own" entry with a malformed user agent
        // or viewport still makes the list unreadable. Clearing also makes such entries compare
        // equal whatever the text carried beside "own".
        if (entry.own) {
            entry.userAgent.clear();
            entry.viewport.reset();
        }
        list.push_back(std::move(entry));
    }
    return list;
}

std::string encodeContainerList(const std::vector<ContainerSetting>& containers) {
    // Explicitly an array: a default Json is null, and an empty list would then be written as
    // null, which decodeContainerList rejects.
    Json list = Json::array();
    for (const auto& entry : containers) {
        // The outer braces become an object because each inner pair starts with a string. An own
        // entry's user agent is dropped here too, for callers that left one set.
        Json object = {{"name", entry.name}, {"userAgent", entry.own ? std::string() : entry.userAgent}};
        if (entry.own) object["own"] = true;
        else if (entry.viewport && *entry.viewport != Viewport::none) object["viewport"] = std::string(rawValue(*entry.viewport));
        if (!entry.color.empty()) object["color"] = entry.color;
        list.push_back(std::move(object));
    }
    return json::toText(list);
}

// The result is a view into `name` and must not outlive it. "  Work " has its first other
// character at 2 and its last at 5, giving 5 - 2 + 1 = 4 bytes, "Work". Only the space character
// is trimmed, not tabs.
std::string_view containerNameKey(std::string_view name) {
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

bool sameContainer(std::string_view a, std::string_view b) { return containerNameKey(a) == containerNameKey(b); }

// Reports the first problem found, so an entry with several shows one at a time.
ContainerProblem containerProblem(const ContainerSetting& setting) {
    const auto name = containerNameKey(setting.name);
    if (name.empty()) return ContainerProblem::emptyName;
    // Tests the name as given, while the length below is that of the trimmed name: 256 bytes with
    // spaces around them still fit.
    if (!oneLine(setting.name)) return ContainerProblem::nameNotOneLine;
    if (name.size() > kContainerNameBytes) return ContainerProblem::nameTooLong;
    // An own entry's user agent is not judged, as encoding drops it.
    if (!setting.own) {
        if (!oneLine(setting.userAgent)) return ContainerProblem::userAgentNotOneLine;
        if (setting.userAgent.size() > kContainerUserAgentBytes) return ContainerProblem::userAgentTooLong;
    }
    if (!colorKnown(setting.color)) return ContainerProblem::colorUnknown;
    return ContainerProblem::none;
}

std::string describeContainerProblem(ContainerProblem problem) {
    switch (problem) {
    case ContainerProblem::none: return {};
    case ContainerProblem::emptyName: return "the container has no name";
    case ContainerProblem::nameNotOneLine: return "the container's name holds a control character";
    case ContainerProblem::nameTooLong:
        return "the container's name is longer than " + std::to_string(kContainerNameBytes) + " bytes";
    case ContainerProblem::userAgentNotOneLine: return "the user agent holds a control character";
    case ContainerProblem::userAgentTooLong:
        return "the user agent is longer than " + std::to_string(kContainerUserAgentBytes) + " bytes";
    case ContainerProblem::colorUnknown: return "the colour is not a colour's name";
    }
    return {};
}

std::vector<ContainerEntryEffect> containerEntryEffects(const std::vector<ContainerSetting>& containers) {
    std::vector<ContainerEntryEffect> effects;
    effects.reserve(containers.size());
    // Views into the names in `containers`, valid because the list is not changed during the walk.
    std::vector<std::string_view> claimed;
    for (std::size_t i = 0; i < containers.size(); ++i) {
        // Position alone counts, so entries that are skipped use up places too: the entry at index
        // 100 is beyond the limit even if an earlier one doesn't apply.
        if (i >= kContainerLimit) {
            effects.push_back(ContainerEntryEffect::beyondLimit);
            continue;
        }
        // Comes before the name is claimed, so a bad entry doesn't block a good one. Three entries
        // named "Work", the first with a control character in its user agent, give notStorable,
        // applies, sameNameAsEarlier.
        if (containerProblem(containers[i]) != ContainerProblem::none) {
            effects.push_back(ContainerEntryEffect::notStorable);
            continue;
        }
        const auto key = containerNameKey(containers[i].name);
        if (std::find(claimed.begin(), claimed.end(), key) != claimed.end()) {
            effects.push_back(ContainerEntryEffect::sameNameAsEarlier);
            continue;
        }
        claimed.push_back(key);
        effects.push_back(ContainerEntryEffect::applies);
    }
    return effects;
}

// The pointer is into `containers` and goes stale when that list is changed or destroyed.
const ContainerSetting* containerEntryFor(const std::vector<ContainerSetting>& containers, std::string_view name) {
    if (containerNameKey(name).empty()) return nullptr;
    const auto effects = containerEntryEffects(containers);
    for (std::size_t i = 0; i < containers.size(); ++i)
        if (effects[i] == ContainerEntryEffect::applies && sameContainer(containers[i].name, name)) return &containers[i];
    return nullptr;
}

// Taken from the text rather than the entries, so the same list spelled with other spacing counts
// as another version.
std::string containerListFingerprint(std::string_view text) { return siteListFingerprint(text); }

std::vector<ContainerListProblem> checkContainerList(const std::vector<ContainerSetting>& containers,
                                                     const std::vector<ContainerSetting>& stored) {
    std::vector<ContainerListProblem> problems;
    const auto effects = containerEntryEffects(containers);
    const auto storedEffects = containerEntryEffects(stored);
    // Whether the stored list has this entry, doing the same.
    auto keptAsItWas = [&](const ContainerSetting& entry, ContainerEntryEffect effect) {
        for (std::size_t i = 0; i < stored.size(); ++i)
            if (stored[i] == entry && storedEffects[i] == effect) return true;
        return false;
    };
    for (std::size_t i = 0; i < containers.size(); ++i) {
        const auto effect = effects[i];
        if (effect == ContainerEntryEffect::applies || keptAsItWas(containers[i], effect)) continue;
        std::string reason;
        switch (effect) {
        case ContainerEntryEffect::notStorable: reason = describeContainerProblem(containerProblem(containers[i])); break;
        case ContainerEntryEffect::sameNameAsEarlier: reason = "an earlier entry is for the same container"; break;
        case ContainerEntryEffect::beyondLimit:
            reason = "the list may hold " + std::to_string(kContainerLimit) + " containers";
            break;
        case ContainerEntryEffect::applies: break;
        }
        problems.push_back({i, containers[i].name, std::move(reason)});
    }
    return problems;
}

} // namespace vesmara
