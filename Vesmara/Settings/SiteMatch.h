#pragma once

#include <string>
#include <string_view>

namespace vesmara {

// What a per-site entry's domain matches in the browser. The extension
// reduces the stored text to a host name before it makes its rules (its
// normaliseDomain and usableInRules, lib/settings.js); this is the same
// rule, so the app and the command line can say what an entry will do while
// the text itself is stored as typed:
//   - surrounding white space goes, letters are folded to lower case;
//   - a pasted address gives its host: no scheme, user, port, path, query or
//     fragment; no "*." or "." in front and no dot at the end;
//   - the host is read as a browser reads the host of an address:
//     percent-escapes decoded, international names in their ASCII form,
//     numeric IPv4 forms ("0x7f.1") as dotted quads, IPv6 addresses in their
//     short form;
//   - what is left must be a name the browser's rules can hold (letters,
//     digits, dots, hyphens, underscores) or an IPv6 address in brackets;
//   - a name with an empty label ("a..com") names no site, and neither
//     does one that lost a wildcard or dots in front (typed, escaped or as
//     another script's full stop, "\u3002com") and is left with one label:
//     "*.com", ".com" would otherwise cover a whole top-level domain. A
//     name typed alone ("localhost", "com") stays the name it is.
// A name covers itself and every name under it; an address only itself.
struct SiteMatch {
    enum class Kind {
        none,                 // the text gives no host name: the entry applies nowhere
        nameAndNamesUnderIt,  // "shop.example.com" and "a.shop.example.com"
        addressOnly,          // "192.168.1.2" or "[::1]", nothing else
    };
    Kind kind = Kind::none;
    // The host as the extension's rules name it (international names in
    // their ASCII form); empty for none.
    std::string host;
    // The host for people: international names in their own letters when
    // they were typed that way, otherwise the same as host.
    std::string shownHost;

    friend bool operator==(const SiteMatch&, const SiteMatch&) = default;
};

SiteMatch siteMatch(std::string_view domainText);

} // namespace vesmara
