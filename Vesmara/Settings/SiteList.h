#pragma once

// The per-site list's rules, for everything that reads or writes the list:
// the settings service (so the app's screens and the command line), the
// native host's "saveSettings", and, as its own copy tested on the same
// table of cases (tests/data/settings/site-list.json), the browser
// extension (lib/settings.js and lib/host.js).
//
// - Format: a JSON array of {"domain", "userAgent", "viewport"?} as
//   Model/JsonCoding reads and writes it; the empty text is the empty list.
// - The same site: two entries name the same site when their domains match
//   the same host by the extension's own rule (SiteMatch.h): case, a pasted
//   address, a wildcard in front and the like make no difference. The
//   extension applies the first of them and skips the rest.
// - A domain that can be stored (in a new entry, or as an entry's changed
//   domain): one line of text without control characters (escape
//   sequences included), that matches some site.
// - Stored lists that break these rules still read as they are; nothing is
//   rewritten on reading. siteEntryEffects says what each entry does.
// - The extension applies the first kExtensionSiteLimit entries.
// - A list's fingerprint names one version of its text.

#include "Model/SiteSetting.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara {

// The browser extension applies the first this many per-site entries and
// names the rest as skipped.
inline constexpr std::size_t kExtensionSiteLimit = 50000;

// The list from its stored text: empty for the empty text, nothing for text
// that is no list of site settings.
std::optional<std::vector<SiteSetting>> decodeSiteList(std::string_view text);
std::string encodeSiteList(const std::vector<SiteSetting>& sites);

// What keeps a domain from being stored.
enum class DomainProblem {
    none,
    empty,             // the empty text
    controlCharacter,  // a line break, tab, escape or other control character (U+0000-U+001F, U+007F-U+009F)
    matchesNoSite,     // the text gives no host name for the browser to match
};
DomainProblem domainProblem(std::string_view domain);
// The problem in words for messages and logs ("a line break", "an escape
// character", ...): "the domain holds an escape character", "this matches no
// site"; empty for none.
std::string describeDomainProblem(DomainProblem problem, std::string_view domain);

// The host an entry with this domain applies to (SiteMatch::host), which
// names the site; empty when it matches none.
std::string siteKey(std::string_view domain);
// Whether two domains name the same site (neither matching no site).
bool sameSite(std::string_view a, std::string_view b);

// What an entry of a list does in the browser.
enum class SiteEntryEffect {
    applies,
    matchesNoSite,        // its domain gives no host name
    userAgentNotOneLine,  // its user agent holds a control character: the browser would refuse it
    sameSiteAsEarlier,    // an earlier entry names the same site and applies instead
    beyondLimit,          // past the first kExtensionSiteLimit entries
};
// One effect per entry, in the list's order, as the extension decides it
// (lib/settings.js checkedSettings). Only an entry that applies takes its
// site: after one that is left out, the next entry for that site applies.
std::vector<SiteEntryEffect> siteEntryEffects(const std::vector<SiteSetting>& sites);

// An entry of a list about to be stored that breaks the rules.
struct SiteListProblem {
    std::size_t index;  // in the list
    std::string domain;
    // controlCharacter, matchesNoSite or empty from domainProblem, or
    // sameSiteAsEarlier (as DomainProblem::none).
    DomainProblem domainProblem = DomainProblem::none;
    bool sameSiteAsEarlier = false;
    // In words, for a log line or a message.
    std::string reason;
};
// The entries of `sites` that break the rules, except those that `stored`
// (the list as it is stored now) already holds breaking them the same way:
// a list read, changed in one entry and saved back keeps what it had, but
// gains nothing new that the rules refuse.
std::vector<SiteListProblem> checkSiteList(const std::vector<SiteSetting>& sites,
                                           const std::vector<SiteSetting>& stored = {});

// The text with its control characters written as \u escapes ("\u001b")
// and each backslash doubled, so that a domain or user agent from the store
// can be printed or logged as it is without a terminal acting on it.
std::string escapedForDisplay(std::string_view text);

// Which version of a site list this is ("siteSettingsHash" of the host): the
// 64-bit FNV-1a hash of the text's bytes, in 16 lower-case hex digits.
std::string siteListFingerprint(std::string_view text);

// The same fingerprint taken piece by piece, for a reader that walks the
// text for another reason (the host cutting a list into parts).
class SiteListFingerprint {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            hash_ ^= static_cast<unsigned char>(c);
            hash_ *= 0x100000001b3u;
        }
    }
    std::string text() const;

private:
    std::uint64_t hash_ = 0xcbf29ce484222325u;
};

} // namespace vesmara
