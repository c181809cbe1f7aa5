#include "ContainerSettings.h"

#include "Model/StoreKeys.h"
#include "Model/UnreadableData.h"

#include <algorithm>

namespace vesmara {
namespace {

// Nothing means unreadable, which change() must tell apart from an empty list; a missing text
// counts as empty.
std::optional<std::vector<ContainerSetting>> decodeReadable(const StoredText& stored) {
    if (stored.foreign) return std::nullopt;
    return decodeContainerList(stored.text.value_or(""));
}

// Brings an entry to the form it has after a round trip through the stored text, so Viewport::none
// and no viewport don't count as different.
ContainerSetting asStored(const ContainerSetting& entry) {
    ContainerSetting stored = entry;
    stored.name = std::string(containerNameKey(entry.name));
    if (stored.own) {
        stored.userAgent.clear();
        stored.viewport.reset();
    }
    if (stored.viewport == Viewport::none) stored.viewport.reset();
    return stored;
}

// Stricter than containerProblem: an entry that isn't the browser's own also needs a user agent
// here, though a stored list may hold one without.
std::optional<ContainerResult> refused(const ContainerSetting& entry) {
    if (const auto problem = containerProblem(entry); problem != ContainerProblem::none)
        return ContainerResult(ContainerResult::Status::invalidEntry, describeContainerProblem(problem));
    if (!entry.own && entry.userAgent.empty()) return ContainerResult(ContainerResult::Status::emptyUserAgent);
    return std::nullopt;
}

std::vector<ContainerSetting>::iterator entryNamed(std::vector<ContainerSetting>& list, std::string_view name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return sameContainer(entry.name, name); });
}

} // namespace

ContainerSettingsService::ContainerSettingsService(platform::KeyValueStore& sharedDefaults) : defaults_(sharedDefaults) {}

// Unreadable text looks like an empty list here; readableContainers() keeps the two apart.
std::vector<ContainerSetting> ContainerSettingsService::containers() const {
    return readableContainers().value_or(std::vector<ContainerSetting>{});
}

std::optional<std::vector<ContainerSetting>> ContainerSettingsService::readableContainers() const {
    return decodeReadable(readStoredText(defaults_, keys::containerSettings));
}

// Runs `edit` on the decoded list and stores the result only if the edit succeeds. The outcome
// leaves the callback through the captured variables, because the transaction itself returns just
// a StoreResult.
template <typename Edit>
ContainerResult ContainerSettingsService::change(Edit&& edit) {
    ContainerResult outcome;
    bool ran = false;
    std::filesystem::path keptCopy;
    auto written = defaults_.transaction([&](platform::KeyValueStore& store) -> platform::StoreResult {
        ran = true;
        const auto stored = readStoredText(store, keys::containerSettings);
        const auto readable = decodeReadable(stored);
        auto list = readable.value_or(std::vector<ContainerSetting>{});
        outcome = edit(list);
        // Nothing has been written yet, since the edit touched only the list in memory. This
        // failure just ends the transaction; the caller gets `outcome` instead.
        if (!outcome) return platform::StoreResult::failure("refused");
        // The copy must be made before the text is overwritten, and a failure to make it leaves
        // the old text in place. Coming after the edit, it is not made for a refused one.
        if (!readable) {
            auto kept = keepUnreadableCopy(store, keys::containerSettings, *stored.text);
            if (!kept.result) return kept.result;
            keptCopy = std::move(kept.path);
        }
        if (auto result = store.setString(encodeContainerList(list), keys::containerSettings); !result) return result;
        return store.setBool(true, keys::shouldExtensionUpdate);
    });
    // `outcome` starts as a success, so without this check a transaction that never ran the
    // callback could be taken for an edit that worked. The edit's refusal is then looked at before
    // `written`, which would only say "refused".
    if (!ran) return ContainerResult::fromStore(written);
    if (!outcome) return outcome;
    if (!written) return ContainerResult::fromStore(written);
    auto synced = ContainerResult::fromStore(defaults_.synchronize());
    synced.setKeptCopy(keptCopy);
    return synced;
}

ContainerResult ContainerSettingsService::set(const ContainerSetting& given) {
    const auto entry = asStored(given);
    if (auto refusal = refused(entry)) return *refusal;
    return change([&](std::vector<ContainerSetting>& list) -> ContainerResult {
        // Replacing comes before the limit check, so a full list can still be edited, and the
        // entry keeps its place.
        if (auto it = entryNamed(list, entry.name); it != list.end()) {
            // Copied before the assignment overwrites it, so a caller that gives no colour doesn't
            // erase the known one.
            const auto color = it->color;
            *it = entry;
            if (it->color.empty()) it->color = color;
            return {};
        }
        if (list.size() >= kContainerLimit)
            return {ContainerResult::Status::tooMany,
                    "the list may hold " + std::to_string(kContainerLimit) + " containers"};
        list.push_back(entry);
        return {};
    });
}

ContainerResult ContainerSettingsService::remove(const std::string& name) {
    return change([&](std::vector<ContainerSetting>& list) -> ContainerResult {
        const auto before = list.size();
        // Takes out every entry of that name: if a repeated one stayed, it could begin to apply
        // once the earlier one was gone. An unreadable list arrives here empty, so the answer is
        // notFound and its text stays.
        std::erase_if(list, [&](const auto& entry) { return sameContainer(entry.name, name); });
        if (list.size() == before) return ContainerResult::Status::notFound;
        return {};
    });
}

ContainerResult ContainerSettingsService::insert(const ContainerSetting& given, std::size_t position) {
    const auto entry = asStored(given);
    if (auto refusal = refused(entry)) return *refusal;
    return change([&](std::vector<ContainerSetting>& list) -> ContainerResult {
        // An existing entry is replaced where it stands and `position` is ignored; unlike in
        // set(), the given colour is taken even when empty.
        if (auto it = entryNamed(list, entry.name); it != list.end()) {
            *it = entry;
            return {};
        }
        if (list.size() >= kContainerLimit)
            return {ContainerResult::Status::tooMany,
                    "the list may hold " + std::to_string(kContainerLimit) + " containers"};
        // A position past the end appends: 7 in a list of 3 becomes 3.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())), entry);
        return {};
    });
}

} // namespace vesmara
