#pragma once

// A tab navigator: the selected tab, remembered across launches in a
// key-value store, and one navigation path (a stack of destinations, root
// first) per tab.
//
// Tabs and paths are enumerations that describe themselves through
// brevant::CaseList:
//
//   enum class AppTab : int { settings = 1, presets = 2 };
//   template <> struct brevant::CaseList<AppTab> {
//       static constexpr std::array allCases{AppTab::settings, AppTab::presets};
//   };
//   template <> struct brevant::TabDefaults<AppTab> {
//       static constexpr AppTab defaultTab = AppTab::settings;
//   };
//
//   brevant::Navigator<AppTab, AppPath> navigator(store);
//   navigator.push(AppPath::detail, AppTab::presets);

#include "Platform/KeyValueStore.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <ranges>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brevant {

// Lists every value of a type, in order: specialise with a static
// `allCases` range.
template <typename T>
struct CaseList;

// The tab to use when no valid tab is stored: specialise with a static
// `defaultTab`.
template <typename T>
struct TabDefaults;

// The raw value of an enumeration: its underlying value.
template <typename T>
    requires std::is_enum_v<T>
constexpr auto rawValue(T value) {
    return static_cast<std::underlying_type_t<T>>(value);
}

template <typename T>
concept CaseIterable = requires {
    { CaseList<T>::allCases } -> std::ranges::range;
    requires std::same_as<std::remove_cvref_t<std::ranges::range_value_t<decltype(CaseList<T>::allCases)>>, T>;
};

template <typename T>
concept Hashable = std::equality_comparable<T> && requires(const T& value) {
    { std::hash<T>{}(value) } -> std::convertible_to<std::size_t>;
};

template <typename T>
concept RawRepresentable = std::is_enum_v<T>;

// The type of the tabs: lists its values, hashable, with an integer raw value
// and a default tab.
template <typename T>
concept TabTypeProtocol = CaseIterable<T> && Hashable<T> && RawRepresentable<T> &&
                          std::integral<std::underlying_type_t<T>> && requires {
                              { TabDefaults<T>::defaultTab } -> std::convertible_to<T>;
                          };

// The type of one destination inside a tab.
template <typename T>
concept ViewPathProtocol = CaseIterable<T> && Hashable<T> && RawRepresentable<T>;

template <TabTypeProtocol Tab, ViewPathProtocol Path>
class Navigator {
public:
    using TabPaths = std::unordered_map<Tab, std::vector<Path>>;
    using Observer = std::function<void()>;
    using ObserverId = std::uint64_t;

    // Reads the stored tab from the store (the app's standard store, which
    // must outlive the navigator) and starts every tab with an empty path.
    explicit Navigator(vesmara::platform::KeyValueStore& defaults)
        : defaults_(defaults), selectedTab_(storedTab(defaults, selectedTabKey_)), previouslySelectedTab_(selectedTab_) {
        for (const Tab& tab : CaseList<Tab>::allCases) tabPaths_.emplace(tab, std::vector<Path>{});
    }

    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    vesmara::platform::KeyValueStore& defaults() const { return defaults_; }
    const std::string& selectedTabKey() const { return selectedTabKey_; }

    Tab selectedTab() const { return selectedTab_; }
    void setSelectedTab(Tab tab) {
        willChange();
        selectedTab_ = tab;
    }

    // Set only at creation; later changes are up to the navigator's users.
    Tab previouslySelectedTab() const { return previouslySelectedTab_; }
    void setPreviouslySelectedTab(Tab tab) {
        willChange();
        previouslySelectedTab_ = tab;
    }

    const TabPaths& tabPaths() const { return tabPaths_; }
    void setTabPaths(TabPaths paths) {
        willChange();
        tabPaths_ = std::move(paths);
    }

    // The path of a tab; empty when the tab has no entry.
    std::vector<Path> path(Tab tab) const {
        auto found = tabPaths_.find(tab);
        return found == tabPaths_.end() ? std::vector<Path>{} : found->second;
    }

    // Replaces the whole path of a tab, creating its entry when needed.
    void setPath(Tab tab, std::vector<Path> paths) {
        willChange();
        tabPaths_[tab] = std::move(paths);
    }

    // Empties the tab's path; nothing when the tab has no entry.
    void popToRoot(Tab tab) {
        auto found = tabPaths_.find(tab);
        if (found == tabPaths_.end()) return;
        willChange();
        found->second.clear();
    }

    // Appends a destination to the tab's path; nothing when the tab has no
    // entry.
    void push(Path destination, Tab tab) {
        auto found = tabPaths_.find(tab);
        if (found == tabPaths_.end()) return;
        willChange();
        found->second.push_back(std::move(destination));
    }

    // Stores the selected tab's raw value and makes it durable. Nothing saves
    // the selection automatically.
    [[nodiscard]] vesmara::platform::StoreResult saveSelectedTab() {
        if (auto written = defaults_.setInteger(static_cast<std::int64_t>(rawValue(selectedTab_)), selectedTabKey_);
            !written)
            return written;
        return defaults_.synchronize();
    }

    // Observers run before every change of a published field (the selected
    // tab, the previous tab, the paths), while the old value is still there.
    ObserverId observe(Observer observer) {
        const ObserverId id = nextObserverId_++;
        observers_.emplace(id, std::move(observer));
        return id;
    }
    void removeObserver(ObserverId id) { observers_.erase(id); }

private:
    static Tab storedTab(const vesmara::platform::KeyValueStore& defaults, const std::string& key) {
        const std::int64_t stored = defaults.integer(key);
        for (const Tab& tab : CaseList<Tab>::allCases)
            if (static_cast<std::int64_t>(rawValue(tab)) == stored) return tab;
        return TabDefaults<Tab>::defaultTab;
    }

    void willChange() {
        // A copy, so an observer may add or remove observers.
        const auto observers = observers_;
        for (const auto& [id, observer] : observers) observer();
    }

    vesmara::platform::KeyValueStore& defaults_;
    const std::string selectedTabKey_ = "Navigator.SelectedTab";
    Tab selectedTab_;
    Tab previouslySelectedTab_;
    TabPaths tabPaths_;
    std::map<ObserverId, Observer> observers_;
    ObserverId nextObserverId_ = 1;
};

} // namespace brevant
