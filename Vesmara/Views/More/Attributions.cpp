#include "Attributions.h"

#include "Platform/Bundle.h"

#include <nlohmann/json.hpp>

namespace vesmara {
namespace {

// The public pages of the three sources: the lookup service's
// documentation, the repository the Chrome versions file comes from, and
// the Edge stable-channel release notes as Microsoft publishes them. They
// are named here rather than taken from the addresses the build or the
// environment configures for the checks, which a test points at a
// loopback server.
constexpr const char* appStoreLookupDocumentation = "https://performance-partners.apple.com/search-api";
constexpr const char* chromeVersionsRepository = "berstend/chrome-versions";
constexpr const char* chromeVersionsRepositoryUrl = "https://github.com/berstend/chrome-versions";
constexpr const char* edgeReleaseNotes =
    "https://learn.microsoft.com/en-us/deployedge/microsoft-edge-relnote-stable-channel";

} // namespace

std::vector<LicensedComponent> licensedComponents(const platform::Bundle& bundle) {
    const auto path = bundle.pathForResource("Licenses", "json");
    if (!path) return {};
    const auto text = platform::readFile(*path);
    if (!text) return {};
    const auto list = nlohmann::json::parse(*text, nullptr, false);
    if (!list.is_array()) return {};
    std::vector<LicensedComponent> result;
    for (const auto& entry : list) {
        if (!entry.is_object()) return {};
        auto field = [&entry](const char* name, std::string& out) {
            const auto it = entry.find(name);
            if (it == entry.end() || !it->is_string()) return false;
            out = it->get<std::string>();
            return true;
        };
        LicensedComponent component;
        if (!field("id", component.id) || !field("name", component.name) || !field("package", component.package) ||
            !field("license", component.licenseName) || !field("homepage", component.homepage))
            return {};
        result.push_back(std::move(component));
    }
    return result;
}

std::vector<Dependency> attributions(const platform::Bundle& bundle) {
    using Kind = Dependency::Kind;
    std::vector<Dependency> result;
    auto source = [&result](const char* id, std::string name, const char* homepage, std::string description) {
        Dependency entry;
        entry.id = id;
        entry.name = std::move(name);
        entry.kind = Kind::dataSource;
        entry.homepage = homepage;
        entry.description = std::move(description);
        result.push_back(std::move(entry));
    };
    source("itunes-lookup-api", "Apple iTunes Lookup API", appStoreLookupDocumentation,
           "Vesmara uses data from the Apple iTunes Lookup API to update iOS app version numbers for Chrome, Edge, "
           "and Google App presets.");
    source("chrome-versions", chromeVersionsRepository, chromeVersionsRepositoryUrl,
           std::string("Vesmara uses data from ") + chromeVersionsRepository +
               " to update Google Chrome version numbers for macOS and Android presets.");
    source("edge-release-notes", "Microsoft Edge Release Notes", edgeReleaseNotes,
           "Vesmara uses data from Microsoft Edge release notes to update Microsoft Edge version numbers for macOS, "
           "Android, and iOS presets.");

    for (const auto& component : licensedComponents(bundle)) {
        const auto file = bundle.resourceDirectory() / "Licenses" / (component.id + ".txt");
        auto text = platform::readFile(file);
        if (!text || text->empty())
            text = "The licence text of " + component.name + " is missing from this installation. It is the file " +
                   "/usr/share/doc/" + component.package + "/copyright of the Debian package " + component.package +
                   ", which the build copies to " + file.string() + ".";
        Dependency entry;
        entry.id = component.id;
        entry.name = component.name;
        entry.licenseText = std::move(*text);
        entry.kind = Kind::library;
        entry.licenseName = component.licenseName;
        entry.homepage = component.homepage;
        result.push_back(std::move(entry));
    }

    Dependency translations;
    translations.id = "translations";
    translations.name = "Translations";
    translations.kind = Kind::note;
    translations.description =
        "Vesmara is in English only for now. When translations arrive, each language will be listed here with the "
        "contributor who provided it.\n\nThank you to every contributor who has contributed to the project!";
    result.push_back(std::move(translations));
    return result;
}

} // namespace vesmara
