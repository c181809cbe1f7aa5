/*
 * Reads and writes the stored text of a per-site list, judges its entries and hashes the text into
 * a fingerprint. Domains are compared by the host that siteMatch reduces them to, so differently
 * typed texts can name one site. Two passes walk a list in order with a set of hosts already
 * claimed: siteEntryEffects tells what each entry does in the browser, and problemsOf, which
 * checkSiteList runs on both the new and the stored list, finds what breaks the storing rules.
 * Only the first of them looks at user agents and the entry limit.
 */
#include "SiteList.h"

#include "Model/JsonCoding.h"
#include "Model/UserAgentText.h"
#include "SiteMatch.h"

#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>

namespace vesmara {
namespace {

// The control character that starts at text[i] and its length in bytes:
// U+0000-U+001F and U+007F as single bytes, U+0080-U+009F as their two
// UTF-8 bytes; nothing (0) otherwise.
std::pair<char32_t, std::size_t> controlAt(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return {byte, 1};
    // After 0xC2 the second byte equals the code point, so C2 85 is U+0085. A 0xC2 that ends the
    // text is no control character.
    if (byte == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return {next, 2};
    }
    return {0, 0};
}

std::string_view controlName(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto [c, length] = controlAt(text, i);
        if (length == 0) continue;
        if (c == '\n' || c == '\r' || c == 0x85) return "a line break";
        if (c == '\t') return "a tab";
        if (c == 0x1B || c == 0x9B) return "an escape character";
        return "a control character";
    }
    return {};
}

} // namespace

std::optional<std::vector<SiteSetting>> decodeSiteList(std::string_view text) {
    if (text.empty()) return std::vector<SiteSetting>{};
    return json::decodeSiteSettings(text);
}

std::string encodeSiteList(const std::vector<SiteSetting>& sites) { return json::encodeText(sites); }

DomainProblem domainProblem(std::string_view domain) {
    if (domain.empty()) return DomainProblem::empty;
    // Must come before siteMatch, which drops tabs and line breaks: "exa\tmple.com" would
    // otherwise pass as example.com.
    if (!controlName(domain).empty()) return DomainProblem::controlCharacter;
    if (siteMatch(domain).kind == SiteMatch::Kind::none) return DomainProblem::matchesNoSite;
    return DomainProblem::none;
}

std::string describeDomainProblem(DomainProblem problem, std::string_view domain) {
    switch (problem) {
    case DomainProblem::none: return {};
    case DomainProblem::empty: return "the domain is empty";
    case DomainProblem::controlCharacter:
        return "a domain is one line of text; this one holds " + std::string(controlName(domain));
    case DomainProblem::matchesNoSite: return "this matches no site (the text gives no host name for the browser to match)";
    }
    return {};
}

std::string siteKey(std::string_view domain) { return siteMatch(domain).host; }

bool sameSite(std::string_view a, std::string_view b) {
    // Testing one key is enough, since an equal key on the other side is then not empty either.
    const auto key = siteKey(a);
    return !key.empty() && key == siteKey(b);
}

std::vector<SiteEntryEffect> siteEntryEffects(const std::vector<SiteSetting>& sites) {
    std::vector<SiteEntryEffect> effects;
    effects.reserve(sites.size());
    std::unordered_set<std::string> claimed;
    for (const auto& site : sites) {
        // Each pass adds exactly one effect, so the size is the current entry's index. Entries
        // left out for other reasons still count towards the limit.
        if (effects.size() >= kExtensionSiteLimit) {
            effects.push_back(SiteEntryEffect::beyondLimit);
            continue;
        }
        auto key = siteKey(site.domain);
        if (key.empty()) {
            effects.push_back(SiteEntryEffect::matchesNoSite);
        } else if (!isOneLineText(site.userAgent)) {
            // Left out by the extension, so it claims no site either.
            effects.push_back(SiteEntryEffect::userAgentNotOneLine);
        } else {
            // The insert fails when the host is already claimed: after "example.com",
            // "*.example.com" gives sameSiteAsEarlier.
            effects.push_back(claimed.insert(std::move(key)).second ? SiteEntryEffect::applies
                                                                    : SiteEntryEffect::sameSiteAsEarlier);
        }
    }
    return effects;
}

namespace {

std::vector<SiteListProblem> problemsOf(const std::vector<SiteSetting>& sites) {
    std::vector<SiteListProblem> problems;
    std::unordered_set<std::string> claimed;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const auto& domain = sites[i].domain;
        if (const auto problem = domainProblem(domain); problem != DomainProblem::none) {
            problems.push_back({i, domain, problem, false, describeDomainProblem(problem, domain)});
            continue;
        }
        // The key is never empty here, because domains that match no site were reported above and
        // claim nothing.
        if (!claimed.insert(siteKey(domain)).second)
            problems.push_back({i, domain, DomainProblem::none, true, "an earlier entry names the same site"});
    }
    return problems;
}

} // namespace

std::vector<SiteListProblem> checkSiteList(const std::vector<SiteSetting>& sites,
                                           const std::vector<SiteSetting>& stored) {
    auto problems = problemsOf(sites);
    if (problems.empty() || stored.empty()) return problems;
    // What the stored list already breaks, by domain text and way, counted.
    std::map<std::pair<std::string, int>, std::size_t> kept;
    // A repeated site carries DomainProblem::none, so it gets -1, a value no enumerator has.
    auto way = [](const SiteListProblem& p) { return p.sameSiteAsEarlier ? -1 : static_cast<int>(p.domainProblem); };
    for (auto& problem : problemsOf(stored)) ++kept[{std::move(problem.domain), way(problem)}];
    // Each stored problem excuses one new problem with the same text and way. With "*.com" stored
    // once and present twice in the new list, one is dropped and one is still reported.
    std::erase_if(problems, [&](const SiteListProblem& problem) {
        auto it = kept.find({problem.domain, way(problem)});
        if (it == kept.end() || it->second == 0) return false;
        --it->second;
        return true;
    });
    return problems;
}

std::string escapedForDisplay(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = controlAt(text, i);
        if (length == 0) {
            if (text[i] == '\\') result.push_back('\\');
            result.push_back(text[i++]);
            continue;
        }
        result += "\\u00";
        result.push_back(hex[(c >> 4) & 0xF]);
        result.push_back(hex[c & 0xF]);
        i += length;
    }
    return result;
}

std::string SiteListFingerprint::text() const {
    std::string hex(16, '0');
    std::uint64_t hash = hash_;
    // Fills from the last digit backwards, lowest four bits first, so a small hash keeps its
    // leading zeros. Shifting a copy leaves hash_ ready for further add calls.
    for (std::size_t i = 16; i-- > 0; hash >>= 4) hex[i] = "0123456789abcdef"[hash & 0xF];
    return hex;
}

std::string siteListFingerprint(std::string_view text) {
    SiteListFingerprint fingerprint;
    fingerprint.add(text);
    return fingerprint.text();
}

} // namespace vesmara
