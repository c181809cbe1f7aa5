/*
 * Finds the current stable Edge version for each platform row of a release notes page. Gumbo
 * parses the page, and one walk over the tree pairs each heading with the text beneath it.
 * Headings that match the release pattern become candidates, from which the latest by date, then
 * by version, is chosen for each row. If no heading matches, the page's plain text goes to
 * findStableEdgeVersion instead. Text reaches the pattern with its white space collapsed, so the
 * pattern only has to allow for single spaces.
 */
#include "EdgeReleaseNotes.h"

#include "Updates/VersionSources.h"

#include <gumbo.h>
#include <re2/re2.h>

#include <array>
#include <memory>
#include <utility>

namespace vesmara::updates {
namespace {

RE2::Options headingOptions() {
    RE2::Options options;
    options.set_log_errors(false);
    return options;
}

// A collapsed heading text as a whole: the version, an optional platform
// before the colon, an optional parenthesis after it (a platform, or a
// marker when nothing follows), an optional date and an optional marker.
const RE2& headingPattern() {
    // The order of the groups must match the arguments in readEdgeReleaseHeading. "Version
    // 120.0.2210.61 (Android): December 7, 2023 (Stable)" gives the version, "Android" before the
    // colon, nothing after it, "December", "7", "2023" and the marker "Stable". The colon is
    // required; everything after it is optional.
    static const RE2 pattern(R"(Version (\d+\.\d+\.\d+\.\d+) ?(?:\(([^()]*)\))? ?: ?(?:\(([^()]*)\) ?:? ?)?)"
                             R"((?:([A-Za-z]+)\.? (\d{1,2}) ?,? ?(\d{4}))? ?(?:\(([^()]*)\))?)",
                             headingOptions());
    return pattern;
}

// The match is exact, case included. No result is also how the caller tells a marker from a
// platform.
std::optional<EdgeReleaseHeading::Platforms> platformsNamed(std::string_view text) {
    using P = EdgeReleaseHeading::Platforms;
    if (text == "iOS") return P::iOS;
    if (text == "Android") return P::android;
    if (text == "Android and iOS" || text == "iOS and Android" || text == "Android, iOS" || text == "iOS, Android")
        return P::androidAndIOS;
    return std::nullopt;
}

std::optional<int> monthNamed(std::string_view name) {
    static constexpr std::array<std::string_view, 12> months{"January", "February", "March",     "April",
                                                              "May",     "June",     "July",      "August",
                                                              "September", "October", "November", "December"};
    // Accepts the full name, its first three letters, or "Sept" at index 8; the result runs from 1
    // to 12.
    for (std::size_t i = 0; i < months.size(); ++i)
        if (name == months[i] || name == months[i].substr(0, 3) || (i == 8 && name == "Sept"))
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long daysFromCivil(long year, int month, int day) {
    // Counts the year from March, so that a leap day comes last and does not shift the months
    // before it. 1970-01-01 becomes year 1969, era 4, year of era 369 and day of year 306; that
    // makes 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    // Subtracting 399 makes the division round down for negative years, which keeps yearOfEra
    // within 0 to 399.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool isCollapsedSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Appends text with every run of white space (no-break spaces too) made
// one space; `pending` carries a space not yet written across calls.
void appendCollapsed(std::string& out, std::string_view text, bool& pending) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A no-break space is the two bytes C2 A0 in UTF-8; the second one is skipped below by
        // adding `nbsp` to the index.
        const bool nbsp = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
        if (isCollapsedSpace(c) || nbsp) {
            pending = !out.empty();
            i += nbsp;
            continue;
        }
        // A space is written only once a visible character follows, so the result never ends in
        // one. `out` is tested again because callers set `pending` themselves, even while `out` is
        // empty.
        if (pending && !out.empty()) out.push_back(' ');
        pending = false;
        out.push_back(static_cast<char>(c));
    }
}

bool isHeading(GumboTag tag) {
    return tag == GUMBO_TAG_H1 || tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3 || tag == GUMBO_TAG_H4 ||
           tag == GUMBO_TAG_H5 || tag == GUMBO_TAG_H6;
}

// Elements within a line of text: their ends part no words.
bool isInline(GumboTag tag) {
    // With these, "1<b>2</b>0" reads as "120". A tag not listed, such as BR or TD, counts as a
    // break between words.
    switch (tag) {
    case GUMBO_TAG_A: case GUMBO_TAG_SPAN: case GUMBO_TAG_EM: case GUMBO_TAG_STRONG: case GUMBO_TAG_B:
    case GUMBO_TAG_I: case GUMBO_TAG_U: case GUMBO_TAG_CODE: case GUMBO_TAG_SMALL: case GUMBO_TAG_SUP:
    case GUMBO_TAG_SUB: case GUMBO_TAG_ABBR: case GUMBO_TAG_TIME: case GUMBO_TAG_MARK: case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

bool holdsNoText(GumboTag tag) {
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_TEMPLATE ||
           tag == GUMBO_TAG_NOSCRIPT;
}

// Walks the parsed page in document order without recursion, handing each
// piece of text to `text(piece, inHeading)`, and telling `headingStarts()`
// and `elementEnds()` as it goes.
template <typename Text, typename HeadingStarts, typename ElementEnds>
void walkText(std::string_view page, Text&& text, HeadingStarts&& headingStarts, ElementEnds&& elementEnds) {
    // The tree belongs to this pointer and is freed with the same options it was parsed with; the
    // pieces handed to `text` point into it and must be copied to outlive the walk.
    const std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> parsed(
        gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size()),
        [](GumboOutput* output) { gumbo_destroy_output(&kGumboDefaultOptions, output); });
    if (!parsed) return;
    struct Frame {
        const GumboNode* node;
        // Index of the next child to visit, so the walk resumes where it left off once a child's
        // subtree is done.
        unsigned int next;
        // Set on the frame that raised headingDepth, so that the same frame lowers it again.
        bool heading;
    };
    std::vector<Frame> stack;
    stack.push_back({parsed->root, 0, false});
    int headingDepth = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboNode* node = frame.node;
        const GumboVector* children =
            node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE ? &node->v.element.children
            : node->type == GUMBO_NODE_DOCUMENT                                  ? &node->v.document.children
                                                                                 : nullptr;
        // A node without children left is finished: its heading closes first, then its end is
        // reported, so text that follows no longer counts as heading text.
        if (!children || frame.next >= children->length) {
            if (frame.heading) --headingDepth;
            if (node->type == GUMBO_NODE_ELEMENT && !isInline(node->v.element.tag)) elementEnds();
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below, which may reallocate the stack and leave
        // `frame` dangling.
        const auto* child = static_cast<const GumboNode*>(children->data[frame.next++]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            text(std::string_view(child->v.text.text), headingDepth > 0);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboTag tag = child->v.element.tag;
            // Not pushing the node leaves out its whole subtree.
            if (holdsNoText(tag)) break;
            // A heading nested in another adds its text to the outer one instead of starting a new
            // entry.
            const bool heading = isHeading(tag) && headingDepth == 0;
            if (heading) {
                ++headingDepth;
                headingStarts();
            }
            stack.push_back({child, 0, heading});
            break;
        }
        default:  // comments, the document type
            break;
        }
    }
}

} // namespace

std::optional<EdgeReleaseHeading> readEdgeReleaseHeading(std::string_view headingText) {
    std::string collapsed;
    bool pending = false;
    appendCollapsed(collapsed, headingText, pending);
    std::string version, before, after, month, day, year, marker;
    const RE2& pattern = headingPattern();
    if (!RE2::FullMatch(collapsed, pattern, &version, &before, &after, &month, &day, &year, &marker))
        return std::nullopt;
    // The parenthesis after the colon is the marker when nothing follows it.
    if (!after.empty() && !platformsNamed(after) && month.empty() && marker.empty()) std::swap(after, marker);
    EdgeReleaseHeading heading;
    heading.version = std::move(version);
    // A heading may name its platform on one side of the colon only.
    if (!before.empty() && !after.empty()) return std::nullopt;
    if (const std::string& platform = before.empty() ? after : before; !platform.empty()) {
        const auto platforms = platformsNamed(platform);
        // An unknown name rejects the heading instead of passing as unnamed, so "(Preview)"
        // followed by a date is dropped here.
        if (!platforms) return std::nullopt;
        heading.platforms = *platforms;
    }
    if (!month.empty()) {
        const auto monthNumber = monthNamed(month);
        // The pattern allows at most two digits for the day and exactly four for the year, so
        // neither conversion can throw.
        const int dayNumber = std::stoi(day);
        if (!monthNumber || dayNumber < 1 || dayNumber > 31) return std::nullopt;
        heading.day = daysFromCivil(std::stol(year), *monthNumber, dayNumber);
    }
    if (!marker.empty()) {
        // Any marker but the exact word "Stable" puts the release in another channel, which
        // `chosen` skips.
        heading.markedStable = marker == "Stable";
        heading.otherChannel = !heading.markedStable;
    }
    // Neither a date nor a marker: some other heading that names a version.
    if (!heading.day && marker.empty()) return std::nullopt;
    return heading;
}

std::vector<PageHeading> pageHeadings(std::string_view page) {
    std::vector<PageHeading> headings;
    // One flag serves both heading text and note. A space left pending when a heading ends is
    // dropped, because the note is still empty.
    bool pending = false;
    walkText(
        page,
        [&](std::string_view piece, bool inHeading) {
            // Text before the first heading belongs to no entry and is ignored.
            if (headings.empty()) return;
            appendCollapsed(inHeading ? headings.back().text : headings.back().note, piece, pending);
        },
        [&] {
            headings.emplace_back();
            pending = false;
        },
        [&] { pending = true; });
    return headings;
}

std::string pageText(std::string_view page) {
    std::string text;
    bool pending = false;
    walkText(
        page, [&](std::string_view piece, bool) { appendCollapsed(text, piece, pending); }, [] {},
        [&] { pending = true; });
    return text;
}

namespace {

// Versions of four parts of digits, number by number, however long.
int compareDigits(std::string_view a, std::string_view b) {
    // Parts are compared as text, so no number can overflow: without leading zeros the longer one
    // is larger, and "9" against "10" is decided by length. Both versions must have the same
    // number of parts, since the two positions advance together and substr throws past the end.
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const std::size_t ea = std::min(a.find('.', i), a.size());
        const std::size_t eb = std::min(b.find('.', j), b.size());
        std::string_view na = a.substr(i, ea - i), nb = b.substr(j, eb - j);
        while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
        while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
        if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
        if (const int c = na.compare(nb)) return c < 0 ? -1 : 1;
        i = ea + 1;
        j = eb + 1;
    }
    return 0;
}

bool serves(EdgeReleaseHeading::Platforms platforms, EdgeReleaseHeading::Platforms row) {
    using P = EdgeReleaseHeading::Platforms;
    // The unnamed row takes releases for any platform, and a release that names none serves every
    // row. Otherwise an iOS release serves only the iOS row.
    return row == P::unnamed || platforms == P::unnamed || platforms == P::androidAndIOS || platforms == row;
}

std::optional<std::string> chosen(const std::vector<EdgeReleaseHeading>& releases, EdgeReleaseHeading::Platforms row) {
    // Both pointers refer into `releases`, which must not change while they are in use.
    const EdgeReleaseHeading* best = nullptr;
    const EdgeReleaseHeading* firstUndated = nullptr;
    for (const auto& release : releases) {
        if (release.otherChannel || !serves(release.platforms, row)) continue;
        if (!release.day) {
            // Undated releases cannot be ranked, so the first in page order is kept and used only
            // when no dated one serves the row.
            if (!firstUndated) firstUndated = &release;
            continue;
        }
        // The later day wins, and on the same day the higher version; on a full tie the earlier
        // heading stays.
        if (!best || *release.day > *best->day ||
            (*release.day == *best->day && compareDigits(release.version, best->version) > 0))
            best = &release;
    }
    if (!best) best = firstUndated;
    if (!best) return std::nullopt;
    return best->version;
}

} // namespace

EdgePageVersions findEdgePageVersions(std::string_view page) {
    std::vector<EdgeReleaseHeading> releases;
    for (const auto& heading : pageHeadings(page)) {
        auto release = readEdgeReleaseHeading(heading.text);
        if (!release) continue;
        // The text under a heading can rule a release out even when its own marker says "Stable".
        if (heading.note.find("Extended Stable") != std::string::npos) release->otherChannel = true;
        releases.push_back(std::move(*release));
    }
    using P = EdgeReleaseHeading::Platforms;
    // Releases of other channels count here too, so a page with only those gives no versions
    // instead of falling back to its text.
    if (releases.empty()) {
        // No release heading: the marker form over the page's text.
        auto version = findStableEdgeVersion(pageText(page));
        return {version, version, version};
    }
    // Each row is chosen separately from the same list, so one release may fill several rows.
    return {chosen(releases, P::unnamed), chosen(releases, P::android), chosen(releases, P::iOS)};
}

} // namespace vesmara::updates
