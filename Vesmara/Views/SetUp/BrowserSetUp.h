#pragma once

// What Set Up says for each browser: whether it is installed, whether the
// extension is in place for it (as the package lays it out), whether its
// extension has reached the host, and the steps still left to the user.
// Plain C++: the screen model turns it into text.

#include "Model/ExtensionCheckIn.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmara {

inline constexpr std::array<CheckInBrowser, 3> setUpBrowsers = {CheckInBrowser::chromium, CheckInBrowser::chrome,
                                                                CheckInBrowser::firefox};

// What Set Up looks at on this computer, behind an interface so that tests
// and renders can say what they need.
class BrowserProbe {
public:
    virtual ~BrowserProbe() = default;
    // The browser's program is found.
    virtual bool installed(CheckInBrowser browser) const = 0;
    // The extension lies where this browser loads it by itself (the
    // package's files), not only in a build tree or a home-folder install.
    virtual bool extensionInPlace(CheckInBrowser browser) const = 0;
};

// The places a browser's program and the package's extension files are
// looked for.
struct BrowserPlaces {
    // Folders searched for the programs' names ($PATH).
    std::vector<std::filesystem::path> searchPath;
    struct Browser {
        std::vector<std::string> programNames;             // looked for in searchPath
        std::vector<std::filesystem::path> usualPrograms;  // absolute
        std::filesystem::path extensionFile;               // what the package installs for it
    };
    Browser chromium, chrome, firefox;

    const Browser& of(CheckInBrowser browser) const;

    // This build's places: the folders the package lays the extension out in
    // (CMake settings), the extension ids, and the programs' usual paths;
    // `path` is $PATH.
    static BrowserPlaces ofThisSystem(std::string_view path);
};

// Looks at the files: a program is found when an executable regular file
// is at one of its places; the extension is in place when its file is a
// regular file and, for Chromium and Chrome, the CRX it names exists too.
class FileBrowserProbe final : public BrowserProbe {
public:
    explicit FileBrowserProbe(BrowserPlaces places) : places_(std::move(places)) {}
    bool installed(CheckInBrowser browser) const override;
    bool extensionInPlace(CheckInBrowser browser) const override;

private:
    BrowserPlaces places_;
};

struct BrowserFacts {
    bool installed = false;
    bool extensionInPlace = false;
    std::optional<ExtensionCheckIn::Date> lastCheckIn;  // this browser's own
};

enum class BrowserState {
    connected,          // its extension reached the host
    notInstalled,       // no program found, and nothing reached the host
    waitingForStart,    // in place; the browser loads it at its next start
    waitingForAllow,    // in place (Firefox); the user may have to allow it
    needsDeveloperSteps // not in place: register and load it by hand
};

struct BrowserGuide {
    BrowserState state;
    std::string_view statusKey;           // the string table's key for the state
    std::vector<std::string_view> steps;  // the string table's keys, in order
};

// The decision, one browser at a time.
BrowserGuide browserGuide(CheckInBrowser browser, const BrowserFacts& facts);

std::string_view browserDisplayName(CheckInBrowser browser);

} // namespace vesmara
