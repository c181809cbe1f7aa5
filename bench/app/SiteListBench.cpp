// The Settings screen's per-site list at the sizes a long list reaches
// (up to the extension's 50,000 entries): a keystroke in the search, the
// switch to the order by domain, and the merge of a changed list while the
// rows are searched and sorted. Each should grow like n log n at most.

#include "Views/Settings/SiteSettingListModel.h"
#include "Views/Settings/SiteSettingSortModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vesmara;

std::vector<SiteSetting> sites(int count, int seed = 0) {
    std::vector<SiteSetting> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Domains out of their sorted order, and one user agent in ten
        // that a search for "Firefox" finds.
        const int key = (i * 7919 + seed) % count;
        result.push_back({"site" + std::to_string(key) + ".example", i % 10 == 0 ? "Firefox/147" : "Agent/1.0", {}});
    }
    return result;
}

void BM_SearchKeystroke(benchmark::State& state) {
    SiteSettingListModel rows;
    rows.setSettings(sites(static_cast<int>(state.range(0))));
    SiteSettingSortModel shown(rows);
    shown.setOrder(SiteOrder::domain);
    bool longer = false;
    for (auto _ : state) {
        shown.setSearchText(longer ? QStringLiteral("Firefo") : QStringLiteral("Firefox"));
        longer = !longer;
        benchmark::DoNotOptimize(shown.count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SearchKeystroke)->RangeMultiplier(10)->Range(500, 50000)->Complexity();

void BM_SortByDomain(benchmark::State& state) {
    SiteSettingListModel rows;
    rows.setSettings(sites(static_cast<int>(state.range(0))));
    SiteSettingSortModel shown(rows);
    for (auto _ : state) {
        shown.setOrder(SiteOrder::domain);
        shown.setOrder(SiteOrder::added);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortByDomain)->RangeMultiplier(10)->Range(500, 50000)->Complexity();

// Another writer changed one entry: the rows are merged (as stored, and
// while shown sorted and searched).
void BM_Merge(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SiteSettingListModel rows;
    auto list = sites(count);
    rows.setSettings(list);
    int round = 0;
    for (auto _ : state) {
        ++round;
        list[static_cast<std::size_t>(round % count)].userAgent = "Changed/" + std::to_string(round);
        rows.setSettings(list);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Merge)->RangeMultiplier(10)->Range(500, 50000)->Complexity();

void BM_MergeWhileSortedAndSearched(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SiteSettingListModel rows;
    auto list = sites(count);
    rows.setSettings(list);
    SiteSettingSortModel shown(rows);
    shown.setOrder(SiteOrder::domain);
    shown.setSearchText(QStringLiteral("site1"));
    int round = 0;
    for (auto _ : state) {
        ++round;
        list[static_cast<std::size_t>(round % count)].userAgent = "Changed/" + std::to_string(round);
        rows.setSettings(list);
        benchmark::DoNotOptimize(shown.count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MergeWhileSortedAndSearched)->RangeMultiplier(10)->Range(500, 50000)->Complexity();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
