#pragma once

// Reading Edge's Stable-channel release notes (desktop and mobile): the
// version each Edge preset row takes from a page.
//
// The page is HTML. Its headings are read as text (gumbo; comments, scripts
// and styles are no text), white space collapsed, and each is matched as a
// whole against the release heading forms:
//
//   Version 143.0.3650.96: December 18, 2025
//   Version 137.0.3296.53 (Android and iOS): June 3, 2025
//   Version 124.0.2478.71: (iOS): April 30, 2024
//   Version 131.0.2903.86: November 21, 2024 (Stable)
//   Version 131.0.2903.86: (Stable)
//
// A date's comma may lack the space after it ("September 5,2024"). A
// trailing marker other than "(Stable)" ("(Beta)", "(Extended Stable)")
// makes the heading another channel's; so does a line under it (up to the
// next heading) naming the Extended Stable Channel. Placeholders
// ("130.0.xxxx.xx", "October x, 2024") and headings with other text after
// the colon are no release. A platform in parentheses says which mobile
// rows the release serves; a heading without one serves both.
//
// Which release a row takes: the one of the newest date among those that
// serve it, the highest version of that date (the pages are not strictly
// in version order); an undated heading counts only when no dated one
// serves the row, and then the first in document order.
//
// A page without a single release heading is searched as text for the
// marker form ("Version a.b.c.d: ... (Stable)", findStableEdgeVersion) over
// its text, so markup and comments play no part there either.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara::updates {

struct EdgeReleaseHeading {
    enum class Platforms { unnamed, android, iOS, androidAndIOS };

    std::string version;  // four parts, as written
    Platforms platforms = Platforms::unnamed;
    // Days since 1970-01-01 of the heading's date; nothing when undated.
    std::optional<long> day;
    // "(Stable)" as a trailing marker.
    bool markedStable = false;
    // Another channel's: a marker other than "(Stable)", or a note under the
    // heading naming the Extended Stable Channel.
    bool otherChannel = false;

    bool operator==(const EdgeReleaseHeading&) const = default;
};

// One heading's text read against the forms above; nothing when it is no
// release heading (the note under it is not part of the text).
std::optional<EdgeReleaseHeading> readEdgeReleaseHeading(std::string_view headingText);

// What one page gives each row.
struct EdgePageVersions {
    std::optional<std::string> stable;   // the desktop row: any platform
    std::optional<std::string> android;  // the Android row
    std::optional<std::string> iOS;      // the iOS row

    bool operator==(const EdgePageVersions&) const = default;
};

// The headings of a page, in document order, each with the text up to the
// next heading (its note), as text (see above). The page must be UTF-8.
struct PageHeading {
    std::string text;
    std::string note;
};
std::vector<PageHeading> pageHeadings(std::string_view page);
// The page's text outside comments, scripts and styles.
std::string pageText(std::string_view page);

// The versions a release-notes page gives each row (see above).
EdgePageVersions findEdgePageVersions(std::string_view page);

} // namespace vesmara::updates
