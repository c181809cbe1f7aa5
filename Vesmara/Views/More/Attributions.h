#pragma once

// What the Attributions screen shows: the public sources the version check
// reads, the licences of the libraries and fonts the app is built with, and
// who translated it. Plain C++; the screen's model lays it out.

#include <string>
#include <string_view>
#include <vector>

namespace vesmara {

namespace platform { class Bundle; }

// One section of the screen: its title and its text, both shown as they
// are (line breaks included).
struct Dependency {
    std::string id;  // stable, tells the sections apart
    std::string name;
    std::string licenseText;

    bool operator==(const Dependency&) const = default;
};

// A library or font whose licence the app shows, as the resource
// "Licenses"."json" lists them (in the order shown): its section title and
// the Debian package whose copyright file the build copied to
// <resources>/Licenses/<id>.txt, unchanged.
struct LicensedComponent {
    std::string id;
    std::string name;
    std::string package;
};

// The components of the bundle's list; empty when the list is missing or
// does not read.
std::vector<LicensedComponent> licensedComponents(const platform::Bundle& bundle);

// Every section, in the order shown: the three data sources (the App Store
// lookup, the Chrome versions repository, the Edge release notes at
// `edgeReleaseNotesUrl`), then one section per licensed component, then
// the translations. A licence text the bundle lacks is shown as a note
// saying so, never as an empty section.
std::vector<Dependency> attributions(const platform::Bundle& bundle, std::string_view edgeReleaseNotesUrl);

} // namespace vesmara
