#include "Attributions.h"

#include "Platform/Bundle.h"

#include <nlohmann/json.hpp>

namespace vesmara {
namespace {

// The public documentation of the App Store lookup service, and the
// repository whose data file the Chrome versions come from (through the
// build's VESMARA_CHROME_VERSIONS_URL).
constexpr std::string_view appStoreLookupDocumentation = "https://performance-partners.apple.com/search-api";
constexpr std::string_view chromeVersionsRepository = "berstend/chrome-versions";
constexpr std::string_view chromeVersionsRepositoryUrl = "https://github.com/berstend/chrome-versions";

std::string visit(std::string_view address) { return "For more information, visit " + std::string(address); }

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
        const auto id = entry.find("id");
        const auto name = entry.find("name");
        const auto package = entry.find("package");
        if (id == entry.end() || name == entry.end() || package == entry.end() || !id->is_string() ||
            !name->is_string() || !package->is_string())
            return {};
        result.push_back({id->get<std::string>(), name->get<std::string>(), package->get<std::string>()});
    }
    return result;
}

std::vector<Dependency> attributions(const platform::Bundle& bundle, std::string_view edgeReleaseNotesUrl) {
    std::vector<Dependency> result;
    result.push_back({"itunes-lookup-api", "Apple iTunes Lookup API",
                      "Vesmara uses data from the Apple iTunes Lookup API to update iOS app version numbers for "
                      "Chrome, Edge, and Google App presets.\n\n" +
                          visit(appStoreLookupDocumentation)});
    result.push_back({"chrome-versions", std::string(chromeVersionsRepository),
                      "Vesmara uses data from " + std::string(chromeVersionsRepository) +
                          " to update Google Chrome version numbers for macOS and Android presets.\n\n" +
                          visit(chromeVersionsRepositoryUrl)});
    result.push_back({"edge-release-notes", "Microsoft Edge Release Notes",
                      "Vesmara uses data from Microsoft Edge release notes to update Microsoft Edge version numbers "
                      "for macOS, Android, and iOS presets.\n\n" +
                          visit(edgeReleaseNotesUrl)});

    for (const auto& component : licensedComponents(bundle)) {
        const auto file = bundle.resourceDirectory() / "Licenses" / (component.id + ".txt");
        auto text = platform::readFile(file);
        if (!text || text->empty())
            text = "The licence text of " + component.name + " is missing from this installation. It is the file " +
                   "/usr/share/doc/" + component.package + "/copyright of the Debian package " + component.package +
                   ", which the build copies to " + file.string() + ".";
        result.push_back({component.id, component.name, std::move(*text)});
    }

    result.push_back({"translations", "Translations",
                      "Vesmara is in English only for now. When translations arrive, each language will be listed "
                      "here with the contributor who provided it.\n\n"
                      "Thank you to every contributor who has contributed to the project!"});
    return result;
}

} // namespace vesmara
