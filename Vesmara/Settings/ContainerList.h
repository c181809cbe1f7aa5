#pragma once

// The per-container list's rules (Firefox's containers, its "contextual
// identities"), for everything that reads or writes the list: the container
// service (so the app's screens and the command line), the native host's
// "saveSettings", and, as its own copy tested on the same table of cases
// (tests/data/settings/container-list.json), the browser extension
// (lib/settings.js).
//
// - Format: the store's "ContainerSettings" text, a JSON array of
//   {"name", "userAgent", "viewport"?, "own"?, "color"?}; the empty text is
//   the empty list. "own": true is the browser's own (stored with an empty
//   user agent and no viewport, as site entries are); "color" is the
//   container's colour as the browser last told it (for showing only).
//   A member of the wrong type, or a viewport none of Desktop, Tablet and
//   Mobile, makes the whole list unreadable; unknown members are ignored.
// - An entry is for the containers of that name, as the browser shows it;
//   two names are the same when they are equal once spaces at either end
//   are taken off (case counts: the browser keeps "Work" and "work" apart).
// - A name that can be stored: not empty, one line (no control character,
//   U+0000-U+001F and U+007F-U+009F, and no U+2028 or U+2029), at most kContainerNameBytes bytes; a user agent: one line,
//   at most kContainerUserAgentBytes; a colour: at most kContainerColorBytes
//   of lower-case ASCII letters, or none.
// - The extension applies the first kContainerLimit entries; an entry whose
//   name an earlier applying entry has is skipped.
// - Stored lists that break these rules read as they are (nothing is
//   rewritten on reading); containerEntryEffects says what each entry does.

#include "Model/Viewport.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara {

struct ContainerSetting {
    std::string name;
    std::string userAgent;
    std::optional<Viewport> viewport;
    // "The browser's own": the container's tabs present the browser as it
    // is, whatever the global setting says.
    bool own = false;
    std::string color;

    bool operator==(const ContainerSetting&) const = default;
};

inline constexpr std::size_t kContainerLimit = 100;
inline constexpr std::size_t kContainerNameBytes = 256;
inline constexpr std::size_t kContainerUserAgentBytes = 4096;
inline constexpr std::size_t kContainerColorBytes = 32;

// The list from its stored text: empty for the empty text, nothing for text
// that is no list of container settings.
std::optional<std::vector<ContainerSetting>> decodeContainerList(std::string_view text);
// Compact, members in name order, a "viewport" only when there is one,
// "own" only when true, "color" only when known, every slash escaped.
std::string encodeContainerList(const std::vector<ContainerSetting>& containers);

// The name as it is compared and stored: without spaces at either end.
std::string_view containerNameKey(std::string_view name);
bool sameContainer(std::string_view a, std::string_view b);

// What keeps an entry's values from being stored.
enum class ContainerProblem {
    none,
    emptyName,
    nameNotOneLine,       // a control character in the name
    nameTooLong,          // more than kContainerNameBytes
    userAgentNotOneLine,  // a control character in the user agent
    userAgentTooLong,     // more than kContainerUserAgentBytes
    colorUnknown,         // not lower-case ASCII letters, or too long
};
ContainerProblem containerProblem(const ContainerSetting& setting);
// In words, for messages and logs; empty for none.
std::string describeContainerProblem(ContainerProblem problem);

// What an entry of a list does in the browser.
enum class ContainerEntryEffect {
    applies,
    notStorable,        // containerProblem says why
    sameNameAsEarlier,  // an earlier entry that applies has its name
    beyondLimit,        // past the first kContainerLimit entries
};
std::vector<ContainerEntryEffect> containerEntryEffects(const std::vector<ContainerSetting>& containers);

// The entry that applies to the containers of this name, if any.
const ContainerSetting* containerEntryFor(const std::vector<ContainerSetting>& containers, std::string_view name);

// Which version of a per-container list this is: the same fingerprint as a
// site list's (SiteList.h's siteListFingerprint, FNV-1a 64 of the text's
// bytes in 16 hex digits). A "saveSettings" that changed the list it read
// names it as "containerSettingsBase", and the host writes it only while
// the stored list still has it.
std::string containerListFingerprint(std::string_view text);

// An entry of a list about to be stored that breaks the rules.
struct ContainerListProblem {
    std::size_t index;
    std::string name;
    std::string reason;
};
// The entries of `containers` that break the rules (each's values, a name
// repeated, more entries than the limit), except those that `stored`
// already holds breaking them the same way.
std::vector<ContainerListProblem> checkContainerList(const std::vector<ContainerSetting>& containers,
                                                     const std::vector<ContainerSetting>& stored = {});

} // namespace vesmara
