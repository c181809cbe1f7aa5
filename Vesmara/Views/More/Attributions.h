#pragma once

// What the Attributions screen shows: the public sources the version check
// reads, the libraries and fonts the app is built with (each with its
// licence's name, its homepage and the licence text as its package
// publishes it), and who translated it. Plain C++; the screen's model lays
// it out.

#include <string>
#include <vector>

namespace vesmara {

namespace platform { class Bundle; }

// One entry of the screen. Every address in it is a fixed public https
// page: never one of the addresses a build or a run is configured to
// fetch from (a test's loopback server among them).
struct Dependency {
    enum class Kind { dataSource, library, note };

    std::string id;  // stable, tells the entries apart
    std::string name;
    // The full licence text of a library or font, as its package installs
    // it (a note saying where it should be when it is missing); empty for
    // the other kinds.
    std::string licenseText;
    Kind kind = Kind::library;
    // The licence's name ("MIT License"); empty for the other kinds.
    std::string licenseName{};
    // The project's (or the source's documentation) page; may be empty.
    std::string homepage{};
    // What the entry says on the screen itself: what a data source gives
    // the app, the translations' note.
    std::string description{};

    bool operator==(const Dependency&) const = default;
};

// A library or font whose licence the app shows, as the resource
// "Licenses"."json" lists them (in the order shown): its name, its
// licence's name, its homepage and the Debian package whose copyright file
// the build copied to <resources>/Licenses/<id>.txt, unchanged.
struct LicensedComponent {
    std::string id;
    std::string name;
    std::string package;
    std::string licenseName{};
    std::string homepage{};
};

// The components of the bundle's list; empty when the list is missing or
// does not read (every entry needs all five fields, as text).
std::vector<LicensedComponent> licensedComponents(const platform::Bundle& bundle);

// Every entry, in the order shown: the three data sources (the App Store
// lookup, the Chrome versions repository, the Edge release notes), then one
// per licensed component, then the translations. A licence text the bundle
// lacks is shown as a note saying so, never as an empty text.
std::vector<Dependency> attributions(const platform::Bundle& bundle);

} // namespace vesmara
