// Reload (read every stored preset, apply updates and edits) and publish of a
// library holding many custom presets; the look for other programs' changes
// that the shown Presets tab makes every second, when nothing changed; and
// an added preset, checked against every stored name.

#include "Model/JsonCoding.h"
#include "Platform/Bundle.h"
#include "Presets/PresetStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace vesmara;

// The index goes into the name, the user agent and the source, so no two entries are equal: entry
// 7 is "Custom preset 7" and its user agent ends in "#7". A count of zero gives an empty list,
// which BM_AddPreset could not use because it copies the first entry.
std::vector<Preset> customPresets(std::int64_t count) {
    std::vector<Preset> custom;
    for (std::int64_t i = 0; i < count; ++i) {
        Preset preset;
        preset.name = "Custom preset " + std::to_string(i);
        preset.imageName = "Safari";
        preset.userAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS %OS_MAJOR%_%OS_MINOR% like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/%OS_MAJOR%.%OS_MINOR% Mobile/15E148 Safari/604.1 #" +
                           std::to_string(i);
        preset.source = "https://example.com/presets/" + std::to_string(i);
        preset.viewport = Viewport::mobile;
        custom.push_back(std::move(preset));
    }
    return custom;
}

// The process id keeps two runs at the same time apart. Within one run every benchmark gets the
// same path, so each must delete the folder when it ends, or the next would open its leftover
// database.
std::filesystem::path benchFolder() {
    const auto dir = std::filesystem::temp_directory_path() / ("vesmara-bench-presets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_ReloadAndPublish(benchmark::State& state) {
    const auto dir = benchFolder();
    auto opened = platform::openStoreAt(dir / "defaults.sqlite3");
    platform::Bundle bundle("org.vesmara.Vesmara", VESMARA_APP_RESOURCES);
    (void)opened.store->setString(json::encodeText(customPresets(state.range(0))), "CustomPresets");

    // The custom list is written before the store is built, so construction already finds it.
    PresetStore store(*opened.store, bundle);
    if (state.range(1) != 0) {
        // Every reload reads a custom list it has not seen before, as the
        // first load at start-up does.
        const std::string texts[2] = {*opened.store->string("CustomPresets"),
                                      *opened.store->string("CustomPresets") + " "};
        // The two texts differ only by a trailing space, which JSON ignores, so they hold the same
        // presets as different strings. The database holds texts[0] at this point, so starting
        // with 1 makes even the first write a change.
        std::size_t next = 1;
        for (auto _ : state) {
            state.PauseTiming();
            (void)opened.store->setString(texts[next], "CustomPresets");
            // Flips between 1 and 0, so each pass writes the text that the previous one did not.
            // Writing stays outside the timed part.
            next ^= 1;
            state.ResumeTiming();
            (void)store.reloadPresets();
        }
    } else {
        for (auto _ : state) (void)store.reloadPresets();
    }
    // Counts the list the store publishes, which need not equal the number of custom presets
    // written.
    state.counters["presets"] = static_cast<double>(store.presets().size());
    opened.store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReloadAndPublish)
    ->ArgNames({"custom", "changed"})
    ->Args({100, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_RefreshUnchanged(benchmark::State& state) {
    const auto dir = benchFolder();
    auto opened = platform::openStoreAt(dir / "defaults.sqlite3");
    platform::Bundle bundle("org.vesmara.Vesmara", VESMARA_APP_RESOURCES);
    (void)opened.store->setString(json::encodeText(customPresets(state.range(0))), "CustomPresets");
    PresetStore store(*opened.store, bundle);
    // Nothing writes to the database between passes, so each call takes the path where no change
    // is found.
    for (auto _ : state) benchmark::DoNotOptimize(store.refresh());
    opened.store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RefreshUnchanged)->ArgNames({"custom"})->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_AddPreset(benchmark::State& state) {
    const auto dir = benchFolder();
    auto opened = platform::openStoreAt(dir / "defaults.sqlite3");
    platform::Bundle bundle("org.vesmara.Vesmara", VESMARA_APP_RESOURCES);
    PresetStore store(*opened.store, bundle);
    const auto custom = customPresets(state.range(0));
    // Counts across passes, giving "Added 0", "Added 1" and so on, none of which matches a "Custom
    // preset" name.
    int added = 0;
    for (auto _ : state) {
        // Restoring the original list before each pass drops the preset added last time, so the
        // list stays at the requested size instead of growing with the number of iterations.
        state.PauseTiming();
        (void)opened.store->setString(json::encodeText(custom), "CustomPresets");
        (void)store.reloadPresets();
        Preset preset = custom.front();
        preset.id = Uuid::random();
        preset.name = "Added " + std::to_string(added++);
        state.ResumeTiming();
        if (!store.addPreset(std::move(preset))) state.SkipWithError("not added");
    }
    opened.store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AddPreset)->ArgNames({"custom"})->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
