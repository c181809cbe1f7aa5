#include "BrowserSetUp.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <system_error>
#include <unistd.h>

#ifndef VESMARA_CHROMIUM_EXTENSIONS_DIR
#error "the build names the folders the package lays the extension out in"
#endif

namespace vesmara {
namespace {

bool isExecutableFile(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// An external-extension file names the CRX the browser installs.
bool crxNamedExists(const std::filesystem::path& externalFile) {
    std::ifstream in(externalFile);
    if (!in) return false;
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object() || !json.contains("external_crx") || !json["external_crx"].is_string()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(json["external_crx"].get<std::string>(), ec);
}

} // namespace

const BrowserPlaces::Browser& BrowserPlaces::of(CheckInBrowser browser) const {
    switch (browser) {
    case CheckInBrowser::chromium: return chromium;
    case CheckInBrowser::chrome: return chrome;
    case CheckInBrowser::firefox: break;
    }
    return firefox;
}

BrowserPlaces BrowserPlaces::ofThisSystem(std::string_view path) {
    BrowserPlaces places;
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find(':', start), path.size());
        if (const auto folder = path.substr(start, end - start); folder.starts_with('/'))
            places.searchPath.emplace_back(folder);
        start = end + 1;
    }
    const std::filesystem::path chromiumDir = VESMARA_CHROMIUM_EXTENSIONS_DIR;
    const std::filesystem::path chromeDir = VESMARA_CHROME_EXTENSIONS_DIR;
    const std::filesystem::path firefoxDir = VESMARA_FIREFOX_EXTENSIONS_DIR;
    const std::string id = VESMARA_CHROMIUM_EXTENSION_ID;
    places.chromium = {{"chromium", "chromium-browser"},
                       {"/usr/bin/chromium", "/usr/lib/chromium/chromium", "/snap/bin/chromium"},
                       chromiumDir / (id + ".json")};
    places.chrome = {{"google-chrome", "google-chrome-stable"},
                     {"/usr/bin/google-chrome", "/opt/google/chrome/chrome"},
                     chromeDir / (id + ".json")};
    places.firefox = {{"firefox-esr", "firefox"},
                      {"/usr/bin/firefox-esr", "/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox/firefox",
                       "/opt/firefox/firefox", "/snap/bin/firefox"},
                      firefoxDir / (std::string(VESMARA_GECKO_EXTENSION_ID) + ".xpi")};
    return places;
}

bool FileBrowserProbe::installed(CheckInBrowser browser) const {
    const auto& places = places_.of(browser);
    for (const auto& program : places.usualPrograms)
        if (isExecutableFile(program)) return true;
    for (const auto& folder : places_.searchPath)
        for (const auto& name : places.programNames)
            if (isExecutableFile(folder / name)) return true;
    return false;
}

bool FileBrowserProbe::extensionInPlace(CheckInBrowser browser) const {
    const auto& file = places_.of(browser).extensionFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    return browser == CheckInBrowser::firefox || crxNamedExists(file);
}

BrowserGuide browserGuide(CheckInBrowser browser, const BrowserFacts& facts) {
    // The extension's own visit settles it, wherever the browser was found.
    if (facts.lastCheckIn) return {BrowserState::connected, "SetUp.Browser.Connected", {}};
    if (!facts.installed) return {BrowserState::notInstalled, "SetUp.Browser.NotInstalled", {}};
    if (facts.extensionInPlace) {
        switch (browser) {
        case CheckInBrowser::chromium: return {BrowserState::waitingForStart, "SetUp.Browser.InPlace", {}};
        case CheckInBrowser::chrome:
            return {BrowserState::waitingForStart, "SetUp.Browser.InPlace", {"SetUp.Step.Chrome.Start"}};
        case CheckInBrowser::firefox:
            return {BrowserState::waitingForAllow, "SetUp.Browser.InPlace", {"SetUp.Step.Firefox.Allow"}};
        }
    }
    switch (browser) {
    case CheckInBrowser::chromium:
        return {BrowserState::needsDeveloperSteps,
                "SetUp.Browser.NotInPlace",
                {"SetUp.Step.Register", "SetUp.Step.Chromium.LoadUnpacked"}};
    case CheckInBrowser::chrome:
        return {BrowserState::needsDeveloperSteps,
                "SetUp.Browser.NotInPlace",
                {"SetUp.Step.Register", "SetUp.Step.Chrome.LoadUnpacked"}};
    case CheckInBrowser::firefox: break;
    }
    return {BrowserState::needsDeveloperSteps,
            "SetUp.Browser.NotInPlace",
            {"SetUp.Step.Register", "SetUp.Step.Firefox.TemporaryAddOn"}};
}

std::string_view browserDisplayName(CheckInBrowser browser) {
    switch (browser) {
    case CheckInBrowser::chromium: return "Chromium";
    case CheckInBrowser::chrome: return "Google Chrome";
    case CheckInBrowser::firefox: break;
    }
    return "Firefox";
}

} // namespace vesmara
