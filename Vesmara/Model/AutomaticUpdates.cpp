#include "AutomaticUpdates.h"

#include "Platform/BoundedJson.h"

#include <nlohmann/json.hpp>

namespace vesmara::automatic {

bool isDue(const platform::KeyValueStore& store, Date now) {
    if (!store.boolean(enabledKey)) return false;
    const auto last = store.date(lastRunKey);
    return !last || *last > now || now - *last >= interval;
}

bool claimRun(platform::KeyValueStore& store, Date now) {
    if (!isDue(store, now)) return false;
    return store.setDate(now, lastRunKey).ok();
}

std::vector<HistoryEntry> history(const platform::KeyValueStore& store) {
    std::vector<HistoryEntry> entries;
    const auto text = store.string(historyKey);
    if (!text) return entries;
    const auto list = platform::parseBoundedJson(*text);
    if (!list || !list->is_array()) return entries;
    for (const auto& item : *list) {
        if (!item.is_object() || !item.contains("date") || !item["date"].is_number()) continue;
        HistoryEntry entry;
        entry.date = Date(std::chrono::duration_cast<Date::duration>(
            std::chrono::duration<double>(item["date"].get<double>())));
        auto text_of = [&](const char* name) {
            return item.contains(name) && item[name].is_string() ? item[name].get<std::string>() : std::string();
        };
        entry.preset = text_of("preset");
        entry.from = text_of("from");
        entry.to = text_of("to");
        entry.failed = text_of("failed");
        entry.nothingFound = item.value("none", false);
        entries.push_back(std::move(entry));
        if (entries.size() == keptEntries) break;
    }
    return entries;
}

platform::StoreResult addToHistory(platform::KeyValueStore& store, const std::vector<HistoryEntry>& added) {
    auto entries = added;
    for (auto& kept : history(store)) {
        if (entries.size() >= keptEntries) break;
        entries.push_back(std::move(kept));
    }
    auto list = nlohmann::json::array();
    for (const auto& entry : entries) {
        nlohmann::json item{{"date", std::chrono::duration<double>(entry.date.time_since_epoch()).count()}};
        if (!entry.preset.empty()) item.update({{"preset", entry.preset}, {"from", entry.from}, {"to", entry.to}});
        if (!entry.failed.empty()) item["failed"] = entry.failed;
        if (entry.nothingFound) item["none"] = true;
        list.push_back(std::move(item));
    }
    return store.setString(list.dump(), historyKey);
}

} // namespace vesmara::automatic
