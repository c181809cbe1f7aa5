/*
 * Turns the user's data into a JSON settings file and back, and moves such files to and from disk.
 * Going out, readUserData collects what the store holds and encodeSettingsFile lays it out in a
 * fixed member order. Coming in, readSettingsFileText loads the text under a size limit,
 * decodeSettingsFile parses it, and Decoder checks every member, gathering problems instead of
 * stopping at the first bad entry. Data comes back only when there was no problem at all. An
 * absent member and an empty one mean different things throughout, so optional values must stay
 * unset unless the source had them.
 */
#include "SettingsFile.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"
#include "Model/UserAgentText.h"
#include "Platform/BoundedJson.h"
#include "Settings/SiteList.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VESMARA_PROGRAM_VERSION
#error "VESMARA_PROGRAM_VERSION must name this build's version"
#endif

namespace vesmara {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Shifting by 20 divides the byte limit by 1,048,576, so the message follows the constant when it
// changes.
std::string tooLarge() {
    return "the file is larger than " + std::to_string(kSettingsFileMaxBytes >> 20) +
           " MiB, more than any settings file holds";
}

// Whole seconds in UTC, as in "1970-01-01T00:00:01Z" for 1500 ms after the epoch. The fraction is
// not kept, so this text cannot be used to tell two exports within a second apart.
std::string isoTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Optional members are written only when set, so that decoding leaves them unset again. An edit of
// a built-in preset goes without its id because the id is already the key it is filed under.
OrderedJson encodePreset(const Preset& preset, bool withId) {
    OrderedJson object = OrderedJson::object();
    if (withId) object["id"] = preset.id.text();
    object["name"] = preset.name;
    object["imageName"] = preset.imageName;
    object["userAgent"] = preset.userAgent;
    if (preset.viewport) object["viewport"] = std::string(rawValue(*preset.viewport));
    if (preset.source) object["source"] = *preset.source;
    if (preset.sources) object["sources"] = *preset.sources;
    return object;
}

// Quoted for a message, control characters escaped.
std::string quotedText(std::string_view text) {
    // The cut is made before escaping, so 80 counts bytes of the original text and the quoted
    // result can be longer. Text of exactly 80 bytes is shown whole, without the dots.
    constexpr std::size_t shown = 80;
    std::string cut = escapedForDisplay(text.substr(0, shown));
    return "\"" + cut + (text.size() > shown ? "...\"" : "\"");
}

// The words are chosen to complete "must be ..., not ...", article included. All three number
// kinds read alike, because a message has no use for how the parser stores a number.
std::string typeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::string: return "text";
    case Json::value_t::boolean: return "true or false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "something else";
    }
}

// Collects problems and decodes the members of a file, each with where it is.
class Decoder {
public:
    // One Decoder serves one file: finish moves the collected problems out, and the count is not
    // reset.
    explicit Decoder(DecodeOptions options) : options_(options) {}

    // The format is checked first, then the version, then the members. Each of the first two ends
    // the work with a single problem, since a foreign or newer file would otherwise bring a long
    // list of complaints about members that mean something else there.
    DecodedSettingsFile decode(const Json& root) {
        UserData data;
        if (!root.is_object()) {
            add({}, {}, {}, {}, "the file holds " + typeName(root) + ", not a settings object");
            return finish(std::move(data));
        }
        const auto format = root.find("format");
        if (format == root.end() || !format->is_string() || format->get_ref<const std::string&>() != kSettingsFileFormat) {
            add({}, {}, {}, "format",
                "this is not a Vesmara settings file (its \"format\" must be \"" + std::string(kSettingsFileFormat) +
                    "\")");
            return finish(std::move(data));
        }
        const auto version = root.find("version");
        // is_number_integer takes signed and unsigned numbers but not 1.0, which the parser holds
        // as a float. The type is tested before get is called, so get never meets text or a list.
        if (version == root.end() || !version->is_number_integer() || version->get<std::int64_t>() < 1) {
            add({}, {}, {}, "version", "the file gives no version this program knows (a whole number from 1)");
            return finish(std::move(data));
        }
        if (const auto number = version->get<std::int64_t>(); number > kSettingsFileVersion) {
            add({}, {}, {}, "version",
                "the file is of version " + std::to_string(number) + ", written by a newer Vesmara; this version (" +
                    programVersion() + ") reads version " + std::to_string(kSettingsFileVersion) +
                    " only: import it with the newer version, or export it again from there");
            return finish(std::move(data));
        }
        // Json keeps its members sorted by key, so problems come in alphabetical order of the
        // members ("containers" before "global" before "sites") and not in the order of the file.
        for (const auto& [key, value] : root.items()) {
            if (key == "format" || key == "version") continue;
            if (key == "exportedAt" || key == "exportedBy") {
                // These two are only checked for their type; their text goes nowhere into the
                // data, so a file with an odd date still imports.
                if (!value.is_string()) add({}, {}, {}, key, "must be text, not " + typeName(value));
            } else if (key == "global") {
                global(value, data);
            } else if (key == "sites") {
                sites(value, data);
            } else if (key == "containers") {
                containers(value, data);
            } else if (key == "presets") {
                presets(value, data);
            } else {
                // Unknown members are problems, not ignored: a misspelt name would otherwise drop
                // a setting without a word.
                add({}, {}, {}, key, "is no member of a version 1 settings file");
            }
        }
        return finish(std::move(data));
    }

private:
    void add(std::string section, std::optional<std::size_t> entry, std::string entryName, std::string field,
             std::string reason) {
        // Counted even when it is no longer kept, so the caller can say how many there were while
        // the list stays bounded. finish also relies on this count to decide whether there is
        // data.
        ++count_;
        if (problems_.size() < kMaxReportedProblems)
            problems_.push_back({std::move(section), entry, std::move(entryName), std::move(field), std::move(reason)});
    }

    DecodedSettingsFile finish(UserData data) {
        DecodedSettingsFile result;
        result.problemCount = count_;
        // A single problem withholds everything, so a caller cannot apply half a file. This is why
        // the methods below may store partly read lists in `data` after reporting a problem.
        if (count_ == 0) result.data = std::move(data);
        result.problems = std::move(problems_);
        return result;
    }

    // Text that goes into a request header: one line (under the rules).
    void checkUserAgent(const std::string& text, const std::string& section, std::optional<std::size_t> entry,
                        const std::string& name, const char* field, bool mayBeEmpty) {
        // Without the stored rules the text is taken as it is. takeBackup decodes that way, so
        // data which breaks these rules can still be compared with the store.
        if (!options_.storedRules) return;
        // Reports one problem at most. A failure here does not clear the caller's `ok`: the entry
        // was read, only its text is refused, and the rules for the whole list can still run.
        if (!isOneLineText(text))
            add(section, entry, name, field, "a user agent is one line of text; this one holds " +
                                                 std::string(controlCharacterName(text)));
        else if (!mayBeEmpty && text.empty())
            add(section, entry, name, field, "the user agent must not be empty");
    }

    // A viewport's raw value; the empty text (none) when `mayBeNone`.
    std::optional<Viewport> viewport(const Json& value, const std::string& section, std::optional<std::size_t> entry,
                                     const std::string& name, const char* field) {
        // An empty result always comes with a problem already added, so callers only have to mark
        // their entry as failed and must not report it again.
        const auto parsed = value.is_string() ? viewportFromRawValue(value.get_ref<const std::string&>()) : std::nullopt;
        if (!parsed)
            add(section, entry, name, field,
                "must be \"Desktop\", \"Tablet\", \"Mobile\" or \"\" (none), not " +
                    (value.is_string() ? quotedText(value.get_ref<const std::string&>()) : typeName(value)));
        return parsed;
    }

    // Members are independent: a bad one is reported and the others are still read, so one pass
    // shows all that is wrong. A member that is not there leaves its value unset.
    void global(const Json& value, UserData& data) {
        if (!value.is_object()) {
            add({}, {}, {}, "global", "must be an object, not " + typeName(value));
            return;
        }
        for (const auto& [key, member] : value.items()) {
            if (key == "userAgent") {
                if (!member.is_string()) {
                    add("global", {}, {}, key, "must be text, not " + typeName(member));
                    continue;
                }
                data.userAgent = member.get<std::string>();
                checkUserAgent(*data.userAgent, "global", {}, {}, "userAgent", true);
            } else if (key == "viewport") {
                // The parsed value is turned back into its raw text, because this field holds
                // text, while a site or a container holds the Viewport itself.
                if (auto parsed = viewport(member, "global", {}, {}, "viewport")) data.viewport = std::string(rawValue(*parsed));
            } else if (key == "autoRefresh") {
                if (!member.is_boolean()) add("global", {}, {}, key, "must be true or false, not " + typeName(member));
                else data.autoRefresh = member.get<bool>();
            } else {
                add("global", {}, {}, key, "is no member of the global setting");
            }
        }
    }

    void sites(const Json& value, UserData& data) {
        if (!value.is_array()) {
            add({}, {}, {}, "sites", "must be a list, not " + typeName(value));
            return;
        }
        // Tested before any entry is read, so an oversized list costs one message and not one for
        // each of its entries. With the stored rules off there is no such limit.
        if (options_.storedRules && value.size() > kExtensionSiteLimit) {
            add({}, {}, {}, "sites",
                "the file holds " + std::to_string(value.size()) + " per-site entries; the browser extension applies at most " +
                    std::to_string(kExtensionSiteLimit));
            return;
        }
        std::vector<SiteSetting> list;
        list.reserve(value.size());
        // True while each entry was read and sits in `list` at its own position. An entry that is
        // no object is left out of `list`: if entry 0 is a number and entry 1 is good, list[0] is
        // file entry 1, and a rule reporting index 0 would point at the wrong one. The list's
        // rules therefore run only when this still holds.
        bool whole = true;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto& entry = value[i];
            if (!entry.is_object()) {
                add("sites", i, {}, {}, "must be an object, not " + typeName(entry));
                whole = false;
                continue;
            }
            SiteSetting site;
            const auto domain = entry.find("domain");
            // Read before the checks, so that every message about this entry can name its site. It
            // stays empty when the domain is missing or is not text.
            const std::string name = domain != entry.end() && domain->is_string() ? domain->get<std::string>() : "";
            bool ok = true;
            if (domain == entry.end() || !domain->is_string()) {
                add("sites", i, name, "domain", domain == entry.end() ? "is missing" : "must be text, not " + typeName(*domain));
                ok = false;
            } else {
                site.domain = name;
            }
            // "The browser's own" needs no user agent; one it is given is
            // set aside, as the stored list sets it aside.
            if (const auto own = entry.find("own"); own != entry.end()) {
                if (!own->is_boolean()) {
                    add("sites", i, name, "own", "must be true or false, not " + typeName(*own));
                    ok = false;
                } else {
                    site.own = own->get<bool>();
                }
            }
            const auto userAgent = entry.find("userAgent");
            // Leaving it out is fine only with "own": true. If it is given anyway, it must still
            // be text and one line, even though it is cleared further down.
            if (userAgent == entry.end() && site.own) {
                // Left out: the browser's own has none.
            } else if (userAgent == entry.end() || !userAgent->is_string()) {
                add("sites", i, name, "userAgent",
                    userAgent == entry.end() ? "is missing" : "must be text, not " + typeName(*userAgent));
                ok = false;
            } else {
                site.userAgent = userAgent->get<std::string>();
                checkUserAgent(site.userAgent, "sites", i, name, "userAgent", site.own);
            }
            // This pass reads the viewport and catches unknown members. The three handled above
            // are passed over so they are not reported twice.
            for (const auto& [key, member] : entry.items()) {
                if (key == "domain" || key == "userAgent" || key == "own") continue;
                if (key == "viewport") {
                    // Any valid viewport is stored, the empty one included, and the encoder writes
                    // it back whenever it is set.
                    if (auto parsed = viewport(member, "sites", i, name, "viewport")) site.viewport = parsed;
                    else ok = false;
                } else {
                    add("sites", i, name, key, "is no member of a site entry");
                    ok = false;
                }
            }
            // Cleared after everything was checked, so bad members are still reported. The result
            // is what the encoder writes for such an entry: an empty user agent and no viewport.
            if (site.own) {
                site.userAgent.clear();
                site.viewport.reset();
            }
            whole = whole && ok;
            list.push_back(std::move(site));
        }
        // Domains by the per-site list's own rules, once every entry read.
        if (whole && options_.storedRules) {
            // Filled only when the first duplicate turns up, as most lists have none to look for.
            // It maps a site's key to the first entry with that key.
            std::map<std::string, std::size_t> firstOfSite;
            for (const auto& problem : checkSiteList(list)) {
                std::string reason = problem.reason;
                if (problem.sameSiteAsEarlier) {
                    const auto key = siteKey(problem.domain);
                    // Runs from the back so that the earliest entry is written last and wins. For
                    // a.com, b.com, a.com it stores a.com as 2, b.com as 1, then a.com as 0, and
                    // the message for the third entry names entry 1. Testing `i-- > 0` lets the
                    // unsigned index reach 0 without wrapping.
                    if (firstOfSite.empty())
                        for (std::size_t i = list.size(); i-- > 0;) firstOfSite[siteKey(list[i].domain)] = i;
                    const auto first = firstOfSite.at(key);
                    reason = "entry " + std::to_string(first + 1) + " (" + quotedText(list[first].domain) +
                             ") names the same site, " + key + "; a site is listed once";
                }
                add("sites", problem.index, problem.domain, "domain", std::move(reason));
            }
        }
        data.sites = std::move(list);
    }

    // Follows the same steps as sites, with three differences: the number of entries is not
    // limited here, an empty user agent is allowed for any container, and there is a color.
    void containers(const Json& value, UserData& data) {
        if (!value.is_array()) {
            add({}, {}, {}, "containers", "must be a list, not " + typeName(value));
            return;
        }
        std::vector<ContainerSetting> list;
        list.reserve(value.size());
        // Has the same meaning as in sites: positions in `list` match those in the file only while
        // this is true.
        bool whole = true;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto& entry = value[i];
            if (!entry.is_object()) {
                add("containers", i, {}, {}, "must be an object, not " + typeName(entry));
                whole = false;
                continue;
            }
            ContainerSetting container;
            const auto nameMember = entry.find("name");
            const std::string name =
                nameMember != entry.end() && nameMember->is_string() ? nameMember->get<std::string>() : "";
            bool ok = true;
            if (nameMember == entry.end() || !nameMember->is_string()) {
                add("containers", i, name, "name",
                    nameMember == entry.end() ? "is missing" : "must be text, not " + typeName(*nameMember));
                ok = false;
            } else {
                container.name = name;
            }
            // Read ahead of the user agent, which may be missing only when this is true.
            if (const auto own = entry.find("own"); own != entry.end()) {
                if (!own->is_boolean()) {
                    add("containers", i, name, "own", "must be true or false, not " + typeName(*own));
                    ok = false;
                } else {
                    container.own = own->get<bool>();
                }
            }
            const auto userAgent = entry.find("userAgent");
            if (userAgent == entry.end() && container.own) {
                // Left out: the browser's own has none.
            } else if (userAgent == entry.end() || !userAgent->is_string()) {
                add("containers", i, name, "userAgent",
                    userAgent == entry.end() ? "is missing" : "must be text, not " + typeName(*userAgent));
                ok = false;
            } else {
                container.userAgent = userAgent->get<std::string>();
                // The empty text is the browser's own user agent, as the
                // list allows it (a viewport may still apply).
                checkUserAgent(container.userAgent, "containers", i, name, "userAgent", true);
            }
            for (const auto& [key, member] : entry.items()) {
                if (key == "name" || key == "userAgent" || key == "own") continue;
                if (key == "viewport") {
                    // The viewport goes through optionalViewport here, unlike a site's. The
                    // encoder likewise leaves out a container's viewport when it is
                    // Viewport::none.
                    if (auto parsed = viewport(member, "containers", i, name, "viewport"))
                        container.viewport = optionalViewport(*parsed);
                    else ok = false;
                } else if (key == "color") {
                    if (!member.is_string()) {
                        add("containers", i, name, key, "must be text, not " + typeName(member));
                        ok = false;
                    } else {
                        // Only the type is checked at this point. With the stored rules on, the
                        // finished entry still goes through checkContainerList.
                        container.color = member.get<std::string>();
                    }
                } else {
                    add("containers", i, name, key, "is no member of a container entry");
                    ok = false;
                }
            }
            // The color stays: it is written for a container with "own" as well, while user agent
            // and viewport are not.
            if (container.own) {
                container.userAgent.clear();
                container.viewport.reset();
            }
            whole = whole && ok;
            list.push_back(std::move(container));
        }
        // The per-container list's own rules, once every entry read.
        if (whole && options_.storedRules)
            for (const auto& problem : checkContainerList(list))
                add("containers", problem.index, problem.name, {}, problem.reason);
        data.containers = std::move(list);
    }

    // One preset object; `builtIn` for an edit of a built-in preset.
    std::optional<Preset> preset(const Json& value, const std::string& section, std::size_t index, bool builtIn) {
        if (!value.is_object()) {
            add(section, index, {}, {}, "must be an object, not " + typeName(value));
            return std::nullopt;
        }
        Preset result;
        result.isBuiltIn = builtIn;
        const auto nameMember = value.find("name");
        const std::string name = nameMember != value.end() && nameMember->is_string() ? nameMember->get<std::string>() : "";
        bool ok = true;
        // Gives true only when `out` was filled. A missing member is a problem only if it is
        // required; one that is not text always is. Both problems clear `ok`, so callers need no
        // handling of their own.
        auto text = [&](const char* key, bool required, std::string& out) {
            const auto member = value.find(key);
            if (member == value.end()) {
                if (required) {
                    add(section, index, name, key, "is missing");
                    ok = false;
                }
                return false;
            }
            if (!member->is_string()) {
                add(section, index, name, key, "must be text, not " + typeName(*member));
                ok = false;
                return false;
            }
            out = member->get<std::string>();
            return true;
        };
        for (const auto& [key, member] : value.items()) {
            if (key == "id") {
                std::string id;
                // The helper has already reported an id that is not text, so only its form remains
                // to be checked.
                if (!text("id", false, id)) continue;
                if (auto parsed = Uuid::parse(id)) {
                    result.id = *parsed;
                } else {
                    add(section, index, name, "id", "must be an identifier (8-4-4-4-12 hex digits), not " + quotedText(id));
                    ok = false;
                }
            } else if (key == "name" || key == "imageName" || key == "userAgent") {
                // Read below.
            } else if (key == "viewport") {
                if (auto parsed = viewport(member, section, index, name, "viewport")) result.viewport = parsed;
                else ok = false;
            } else if (key == "source") {
                std::string source;
                if (text("source", false, source)) result.source = std::move(source);
            } else if (key == "sources") {
                // An empty list passes, because there is no element to fail. The whole list is
                // checked before get converts it, since get would throw at an element that is not
                // text.
                bool strings = member.is_array();
                if (strings)
                    for (const auto& element : member) strings = strings && element.is_string();
                if (!strings) {
                    add(section, index, name, key, "must be a list of addresses (text)");
                    ok = false;
                } else {
                    result.sources = member.get<std::vector<std::string>>();
                }
            } else {
                add(section, index, name, key, "is no member of a preset");
                ok = false;
            }
        }
        // Read outside the loop, because a loop over the members that exist can never notice one
        // that is missing.
        text("name", true, result.name);
        text("imageName", false, result.imageName);
        if (text("userAgent", true, result.userAgent))
            // A built-in preset may ship without one; the library says which.
            checkUserAgent(result.userAgent, section, index, name, "userAgent", builtIn);
        // Decided after the last member, so all problems of one preset are reported in a single
        // pass.
        if (!ok) return std::nullopt;
        return result;
    }

    void presets(const Json& value, UserData& data) {
        if (!value.is_object()) {
            add({}, {}, {}, "presets", "must be an object, not " + typeName(value));
            return;
        }
        for (const auto& [key, member] : value.items()) {
            // Names the part in messages: a problem in the second custom preset starts with
            // "presets.custom, entry 2".
            const std::string section = "presets." + key;
            if (key == "custom") {
                if (!member.is_array()) {
                    add("presets", {}, {}, key, "must be a list, not " + typeName(member));
                    continue;
                }
                std::vector<Preset> custom;
                // Maps each id to the entry that used it first, so the message can point back to
                // it. Ids that are not written in the file stay out of this check.
                std::map<Uuid, std::size_t> ids;
                for (std::size_t i = 0; i < member.size(); ++i) {
                    // A preset that failed is skipped without another message. Problems use `i`
                    // and not the size of `custom`, so later entries keep their numbers from the
                    // file.
                    auto read = preset(member[i], section, i, false);
                    if (!read) continue;
                    // Hand-written entries without an id get one each.
                    if (member[i].contains("id")) {
                        if (auto [at, inserted] = ids.emplace(read->id, i); !inserted)
                            add(section, i, read->name, "id",
                                "entry " + std::to_string(at->second + 1) + " has the same id");
                    }
                    custom.push_back(std::move(*read));
                }
                data.presets.custom = std::move(custom);
            } else if (key == "hidden") {
                bool strings = member.is_array();
                if (strings)
                    for (const auto& element : member) strings = strings && element.is_string();
                if (!strings) {
                    add("presets", {}, {}, key, "must be a list of preset names (text)");
                    continue;
                }
                const auto names = member.get<std::vector<std::string>>();
                // The set sorts the names and drops repeats: b, a, b becomes a, b. readUserData
                // does the same, and it has to, because takeBackup compares the encoded text of
                // both, where another order would look like other data.
                const std::set<std::string> unique(names.begin(), names.end());
                data.presets.hidden = std::vector<std::string>(unique.begin(), unique.end());
            } else if (key == "builtInEdits") {
                if (!member.is_object()) {
                    add("presets", {}, {}, key, "must be an object, not " + typeName(member));
                    continue;
                }
                json::PresetMap edits;
                // The position among the members as iterated, which is sorted by key. Each path
                // through the loop must raise it once.
                std::size_t i = 0;
                for (const auto& [id, edit] : member.items()) {
                    const auto parsed = Uuid::parse(id);
                    if (!parsed) {
                        // Raised here because `continue` skips the increment at the end of the
                        // loop.
                        add(section, i++, id, {}, "is named by " + quotedText(id) + ", which is no preset's id");
                        continue;
                    }
                    // encodePreset leaves the id out of an edit, so normally the key supplies it.
                    // An id written inside the edit is accepted only if it agrees with the key.
                    if (auto read = preset(edit, section, i, true)) {
                        if (edit.contains("id") && !(read->id == *parsed)) {
                            add(section, i, read->name, "id", "differs from the id the edit is filed under");
                        } else {
                            // Needed before filing: without an id in the file, read->id is not yet
                            // the one the edit belongs to. Should two keys parse to the same id,
                            // the later one replaces the earlier.
                            read->id = *parsed;
                            // Filed under the id's own form, as the library files it.
                            edits.insert_or_assign(parsed->text(), std::move(*read));
                        }
                    }
                    ++i;
                }
                data.presets.builtInEdits = std::move(edits);
            } else if (key == "acceptedUpdates") {
                if (!member.is_object()) {
                    add("presets", {}, {}, key, "must be an object, not " + typeName(member));
                    continue;
                }
                json::StringMap updates;
                std::size_t i = 0;
                for (const auto& [name, userAgent] : member.items()) {
                    if (!userAgent.is_string()) {
                        add(section, i, name, {}, "must be a user agent (text), not " + typeName(userAgent));
                    } else {
                        // An accepted update must not be empty, unlike a built-in preset's own
                        // user agent. The field is left empty, as the entry's name already says
                        // which value is meant.
                        checkUserAgent(userAgent.get_ref<const std::string&>(), section, i, name, "", false);
                        updates.emplace(name, userAgent.get<std::string>());
                    }
                    ++i;
                }
                data.presets.acceptedUpdates = std::move(updates);
            } else {
                add("presets", {}, {}, key, "is no member of the presets");
            }
        }
    }

    DecodeOptions options_;
    std::vector<FileProblem> problems_;
    std::size_t count_ = 0;
};

// Line and column (from 1) of the byte at `offset`.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

// Builds the value and remembers where the text stopped being JSON.
class LocatingParser {
public:
    // The false turns off exceptions in the builder: a syntax error makes parse_error return
    // false, which ends the parse.
    explicit LocatingParser(Json& value) : builder_(value, false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) { return builder_.number_float(value, text); }
    bool string(Json::string_t& value) { return builder_.string(value); }
    bool binary(Json::binary_t& value) { return builder_.binary(value); }
    bool start_object(std::size_t size) { return builder_.start_object(size); }
    bool key(Json::string_t& value) { return builder_.key(value); }
    bool end_object() { return builder_.end_object(); }
    bool start_array(std::size_t size) { return builder_.start_array(size); }
    bool end_array() { return builder_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        errorAt = position;
        return builder_.parse_error(position, token, error);
    }

    // Stays empty when the parse ended for a reason other than bad syntax; decodeSettingsFile uses
    // that to choose its message.
    std::optional<std::size_t> errorAt;

private:
    nlohmann::detail::json_sax_dom_parser<Json> builder_;
};

bool isRawViewport(std::string_view text) { return viewportFromRawValue(text).has_value(); }

} // namespace

std::string programVersion() { return VESMARA_PROGRAM_VERSION; }
std::string programName() { return "Vesmara " + programVersion(); }

// The keys that count as the user's data. The version note that VersionBackupStore keeps is not
// among them, so writing it does not make an empty store look used.
const std::vector<std::string_view>& userDataKeys() {
    static const std::vector<std::string_view> list{
        keys::userAgent,         keys::globalViewport,
        keys::autoRefreshEnabled, keys::siteSettings,
        keys::containerSettings,
        keys::customPresets,     keys::hiddenBuiltInPresets,
        keys::hiddenBuiltInPresetsInitialized, keys::builtInPresetOverrides,
        keys::cachedUserAgentUpdates,
    };
    return list;
}

// Values that are absent stay unset, and values that do not read are named in `unreadable` instead
// of failing the whole call. A caller that overwrites the store must look at that list, because
// those values are missing from the result.
StoredUserData readUserData(const platform::KeyValueStore& store) {
    StoredUserData result;
    auto& data = result.data;
    // All keys are read inside one readTogether call, so a new key belongs in here as well and not
    // after it.
    store.readTogether([&] {
        auto unreadable = [&](std::string_view key) { result.unreadable.emplace_back(key); };
        // A JSON text key (or a plain text one): its text, when it is text
        // that `reads` takes.
        auto text = [&](std::string_view key, auto reads) -> std::optional<std::string> {
            // Nothing stored is no problem and gives nothing. Text marked foreign, or refused by
            // `reads`, also gives nothing but has its key recorded.
            auto stored = readStoredText(store, key);
            if (!stored.text) return std::nullopt;
            if (stored.foreign || !reads(*stored.text)) {
                unreadable(key);
                return std::nullopt;
            }
            return std::move(stored.text);
        };
        // A user agent is plain text with no form to check, so whatever text is stored is taken.
        auto any = [](const std::string&) { return true; };
        data.userAgent = text(keys::userAgent, any);
        data.viewport = text(keys::globalViewport, isRawViewport);
        if (const auto stored = store.stored(keys::autoRefreshEnabled)) {
            // An integer is taken as well as a bool, and the store's own boolean() does the
            // conversion. Any other type is reported, not read as false.
            if (stored->type == "bool" || stored->type == "integer") data.autoRefresh = store.boolean(keys::autoRefreshEnabled);
            else unreadable(keys::autoRefreshEnabled);
        }
        // The text is decoded twice: once as the test that decides whether the key is unreadable,
        // and once for the value. Both calls must use the same decoder, or a failed decoding would
        // go unreported.
        if (auto sites = text(keys::siteSettings, [](const std::string& t) { return decodeSiteList(t).has_value(); }))
            data.sites = decodeSiteList(*sites);
        if (auto containers =
                text(keys::containerSettings, [](const std::string& t) { return decodeContainerList(t).has_value(); }))
            data.containers = decodeContainerList(*containers);
        if (auto custom = text(keys::customPresets, [](const std::string& t) { return json::decodePresets(t).has_value(); })) {
            data.presets.custom = json::decodePresets(*custom);
            // Where a preset is kept decides what it is: everything under this key is the user's
            // own, whatever the decoded value says.
            for (auto& preset : *data.presets.custom) preset.isBuiltIn = false;
        }
        // Without this flag the hidden list stays unset, even if one is stored. With it, a missing
        // list means that nothing is hidden, which is an empty list and not an unset one.
        if (store.boolean(keys::hiddenBuiltInPresetsInitialized)) {
            if (auto hidden = store.stringArray(keys::hiddenBuiltInPresets)) {
                // Sorted and without repeats, in step with the decoder, so that equal sets give
                // equal files.
                const std::set<std::string> unique(hidden->begin(), hidden->end());
                data.presets.hidden = std::vector<std::string>(unique.begin(), unique.end());
            } else if (store.stored(keys::hiddenBuiltInPresets)) {
                unreadable(keys::hiddenBuiltInPresets);
            } else {
                data.presets.hidden = std::vector<std::string>{};
            }
        }
        if (auto edits = text(keys::builtInPresetOverrides,
                              [](const std::string& t) { return json::decodePresetMap(t).has_value(); }))
            data.presets.builtInEdits = json::decodePresetMap(*edits);
        if (auto updates = text(keys::cachedUserAgentUpdates,
                                [](const std::string& t) { return json::decodeStringMap(t).has_value(); }))
            data.presets.acceptedUpdates = json::decodeStringMap(*updates);
    });
    return result;
}

bool holdsUserData(const platform::KeyValueStore& store) {
    bool any = false;
    store.readTogether([&] {
        // The flag only says that the hidden list was set up, so on its own it is no data worth a
        // backup. Values that do not read count too, because only their presence is asked.
        for (auto key : userDataKeys())
            if (key != keys::hiddenBuiltInPresetsInitialized && store.stored(key)) any = true;
    });
    return any;
}

// Equal data and time give equal text from the same program version, as the member order is fixed
// here; takeBackup depends on that to compare. A part that is unset is left out, while an empty
// list is written as [], so decoding can tell the two apart.
std::string encodeSettingsFile(const UserData& data, std::chrono::system_clock::time_point exportedAt) {
    OrderedJson root = OrderedJson::object();
    root["format"] = kSettingsFileFormat;
    root["version"] = kSettingsFileVersion;
    root["exportedAt"] = isoTime(exportedAt);
    root["exportedBy"] = programName();
    if (data.userAgent || data.viewport || data.autoRefresh) {
        OrderedJson global = OrderedJson::object();
        if (data.userAgent) global["userAgent"] = *data.userAgent;
        if (data.viewport) global["viewport"] = *data.viewport;
        if (data.autoRefresh) global["autoRefresh"] = *data.autoRefresh;
        root["global"] = std::move(global);
    }
    if (data.sites) {
        OrderedJson sites = OrderedJson::array();
        for (const auto& site : *data.sites) {
            // An entry that uses the browser's own writes an empty user agent next to "own", even
            // if the data still holds another text. The decoder accepts the empty text because
            // "own" is set.
            OrderedJson entry = {{"domain", site.domain}, {"userAgent", site.own ? std::string() : site.userAgent}};
            if (site.own) entry["own"] = true;
            else if (site.viewport) entry["viewport"] = std::string(rawValue(*site.viewport));
            sites.push_back(std::move(entry));
        }
        root["sites"] = std::move(sites);
    }
    if (data.containers) {
        OrderedJson containers = OrderedJson::array();
        for (const auto& container : *data.containers) {
            OrderedJson entry = {{"name", container.name},
                                 {"userAgent", container.own ? std::string() : container.userAgent}};
            if (container.own) entry["own"] = true;
            else if (container.viewport && *container.viewport != Viewport::none)
                entry["viewport"] = std::string(rawValue(*container.viewport));
            if (!container.color.empty()) entry["color"] = container.color;
            containers.push_back(std::move(entry));
        }
        root["containers"] = std::move(containers);
    }
    const auto& library = data.presets;
    if (library.custom || library.hidden || library.builtInEdits || library.acceptedUpdates) {
        OrderedJson presets = OrderedJson::object();
        if (library.custom) {
            OrderedJson custom = OrderedJson::array();
            for (const auto& preset : *library.custom) custom.push_back(encodePreset(preset, true));
            presets["custom"] = std::move(custom);
        }
        if (library.hidden) presets["hidden"] = *library.hidden;
        if (library.builtInEdits) {
            OrderedJson edits = OrderedJson::object();
            // The map key carries the id, and the decoder puts it back into the preset from there.
            for (const auto& [id, preset] : *library.builtInEdits) edits[id] = encodePreset(preset, false);
            presets["builtInEdits"] = std::move(edits);
        }
        if (library.acceptedUpdates) {
            OrderedJson updates = OrderedJson::object();
            for (const auto& [name, userAgent] : *library.acceptedUpdates) updates[name] = userAgent;
            presets["acceptedUpdates"] = std::move(updates);
        }
        root["presets"] = std::move(presets);
    }
    // Indented by two spaces with other scripts left readable. The replace handler writes U+FFFD
    // for bytes that are not valid UTF-8, where the default would throw and the export or backup
    // would fail.
    return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

// Builds the place from the parts that are set. Section "sites", entry 2, name "example.com",
// field "userAgent" and reason "is missing" give: sites, entry 3 ("example.com"), field
// "userAgent": is missing. Entries are stored from 0 and shown from 1. With no part set, the
// reason stands alone.
std::string FileProblem::message() const {
    std::string where = section;
    if (entry) {
        where += (where.empty() ? "" : ", ") + std::string("entry ") + std::to_string(*entry + 1);
        if (!entryName.empty()) where += " (" + quotedText(entryName) + ")";
    }
    if (!field.empty()) where += (where.empty() ? "" : ", ") + std::string("field \"") + field + "\"";
    return where.empty() ? reason : where + ": " + reason;
}

// Never throws for bad JSON: whatever goes wrong comes back as a problem. The size is checked
// before parsing, so callers that did not read through readSettingsFileText are held to the limit
// as well.
DecodedSettingsFile decodeSettingsFile(std::string_view text, DecodeOptions options) {
    if (text.size() > kSettingsFileMaxBytes) {
        DecodedSettingsFile result;
        result.problemCount = 1;
        result.problems.push_back({{}, {}, {}, {}, tooLarge()});
        return result;
    }
    // Declared before the parser, which fills it through a reference.
    Json root;
    LocatingParser parser(root);
    bool parsed = false;
    try {
        parsed = platform::saxParseBounded(text, parser);
    } catch (const Json::exception&) {
        parsed = false;
    }
    if (!parsed) {
        DecodedSettingsFile result;
        result.problemCount = 1;
        std::string reason;
        // A recorded position means bad syntax. A parse that failed without one is put down to the
        // depth limit.
        if (parser.errorAt) {
            const auto [line, column] = lineAndColumn(text, *parser.errorAt == 0 ? 0 : *parser.errorAt - 1);
            reason = "the file is not JSON text: it stops making sense at line " + std::to_string(line) + ", column " +
                     std::to_string(column);
        } else {
            reason = "the file is not a settings file: it nests deeper than " +
                     std::to_string(platform::maxJsonDepth) + " levels";
        }
        result.problems.push_back({{}, {}, {}, {}, std::move(reason)});
        return result;
    }
    return Decoder(options).decode(root);
}

namespace {

// Reads up to the limit; `name` says what is read in a message.
FileText readLimited(int fd, const std::string& name) {
    FileText result;
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = "cannot read " + name + ": " + std::strerror(errno);
            return result;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after every piece, because a pipe does not say its size beforehand. At most one
        // buffer of 65,536 bytes is held beyond the limit before the read is given up.
        if (text.size() > kSettingsFileMaxBytes) {
            result.error = tooLarge();
            return result;
        }
    }
    result.text = std::move(text);
    return result;
}

} // namespace

FileText readSettingsFileText(int fd) { return readLimited(fd, "standard input"); }

FileText readSettingsFileText(const std::filesystem::path& path) {
    // A named pipe is read too (`import <(ssh elsewhere vesmara-cli export)`).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {std::nullopt, "cannot open " + path.string() + ": " + std::strerror(errno)};
    struct stat info {};
    FileText result;
    // If fstat fails, the kind of file is unknown and the read goes ahead; readLimited then
    // reports what is wrong.
    const bool known = ::fstat(fd, &info) == 0;
    if (known && S_ISDIR(info.st_mode))
        result.error = path.string() + " is a folder";
    else if (known && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > kSettingsFileMaxBytes)
        result.error = tooLarge();
    else
        result = readLimited(fd, path.string());
    ::close(fd);
    return result;
}

// Writes to a temporary file and renames it, so that `path` shows either the old state or the
// complete text. On each failure after the temporary file exists, it is closed and removed before
// returning.
WrittenFile writePrivateFileAtomically(const std::filesystem::path& path, std::string_view text, bool replaceExisting) {
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The temporary file is in the target's folder because a rename cannot cross file systems. Its
    // name starts with a dot, so one left behind by a crash does not begin with the backup prefix
    // and is not listed as a backup.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    // Reads errno when it is called, so nothing that may change errno can come between the failing
    // call and this one.
    auto failure = [&](const std::string& what) {
        return WrittenFile{platform::StoreResult::failure(what + ": " + std::strerror(errno)), false};
    };
    // mkostemp replaces the six X characters in place, and from here on `pattern` is the real
    // name.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return failure("cannot write a file in " + folder.string());
    bool written = ::fchmod(fd, 0600) == 0;
    // write may take only part of the text, so the rest is offered again until nothing remains.
    // Empty text skips the loop and gives an empty file.
    for (std::string_view rest = text; written && !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) written = false;
        else rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The content must be on disk before the rename. Otherwise a crash could leave the final name
    // on a file that is empty or cut short.
    written = written && ::fsync(fd) == 0;
    // close and unlink may set errno themselves, so the cause is saved here and put back before
    // the message is built.
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(pattern.c_str());
        errno = savedErrno;
        return failure("cannot write " + path.string());
    }
    // RENAME_NOREPLACE makes the kernel refuse a name that is taken in the same step as the
    // rename. Looking first and renaming afterwards would leave a gap in which another process
    // could create the file and lose it.
    const int renamed = replaceExisting ? ::rename(pattern.c_str(), path.c_str())
                                        : ::renameat2(AT_FDCWD, pattern.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        const int renameErrno = errno;
        ::unlink(pattern.c_str());
        errno = renameErrno;
        // Marked apart from other failures, so that takeBackup can try the next name here and give
        // up on anything else.
        if (renameErrno == EEXIST) return {platform::StoreResult::failure(path.string() + " exists already"), true};
        return failure("cannot write " + path.string());
    }
    // The new name is durable with its folder.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Syncing the folder does not affect the result: the file is already complete under its name,
    // and an error at that point is not reported.
    return {};
}

} // namespace vesmara
